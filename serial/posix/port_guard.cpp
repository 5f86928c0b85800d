#include "serial/posix/port_guard.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace {

// One press opens one port; the port dialogs may hold a second for a moment.
constexpr std::size_t kGuardedPorts = 4;

constexpr int kFree = -1, kFilling = -2;

struct SGuardedPort {
    std::atomic<int> fd{kFree};   // published after `atClose` is written
    termios atClose{};
    std::atomic<bool> hasSerialFlags{false};   // published after `serialFlags` is written
    serial_struct serialFlags{};
};

std::array<SGuardedPort, kGuardedPorts> g_ports;

std::atomic<int> g_wakeRead{-1};
std::atomic<int> g_wakeWrite{-1};
std::atomic<std::int64_t> g_cutAtNs{0};   // CLOCK_MONOTONIC; 0 while no stop was asked

static_assert(std::atomic<int>::is_always_lock_free &&
                  std::atomic<std::int64_t>::is_always_lock_free,
              "a handler may only touch lock-free atomics");

}   // namespace

void GuardOpenPort(int fd, const termios& atClose)
{
    for (SGuardedPort& port : g_ports) {
        // Claimed first (two threads may open ports at once), filled, then published.
        int free = kFree;
        if (port.fd.compare_exchange_strong(free, kFilling, std::memory_order_acquire)) {
            port.atClose = atClose;
            port.hasSerialFlags.store(false, std::memory_order_relaxed);
            port.fd.store(fd, std::memory_order_release);
            return;
        }
    }
}

void GuardSerialFlags(int fd, const serial_struct& atClose)
{
    for (SGuardedPort& port : g_ports) {
        if (port.fd.load(std::memory_order_acquire) == fd) {
            port.serialFlags = atClose;
            port.hasSerialFlags.store(true, std::memory_order_release);
            return;
        }
    }
}

bool GuardedPortSettings(termios* atClose)
{
    for (const SGuardedPort& port : g_ports) {
        if (port.fd.load(std::memory_order_acquire) < 0)
            continue;
        *atClose = port.atClose;
        return true;
    }
    return false;
}

void ReleaseOpenPort(int fd)
{
    for (SGuardedPort& port : g_ports) {
        if (port.fd.load(std::memory_order_acquire) != fd)
            continue;
        port.hasSerialFlags.store(false, std::memory_order_release);
        int held = fd;
        port.fd.compare_exchange_strong(held, kFree, std::memory_order_acq_rel);
    }
}

void RestoreOpenPortsNow()
{
    for (SGuardedPort& port : g_ports) {
        const int fd = port.fd.load(std::memory_order_acquire);
        if (fd < 0)
            continue;
        (void)::tcsetattr(fd, TCSANOW, &port.atClose);
        if (port.hasSerialFlags.load(std::memory_order_acquire))
            (void)::ioctl(fd, TIOCSSERIAL, &port.serialFlags);   // the adapter's latency back
        (void)::tcflush(fd, TCIFLUSH);
        (void)::ioctl(fd, TIOCNXCL);
    }
}

void PreparePortWaits()
{
    int ends[2];
    if (g_wakeRead.load() >= 0 || ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_wakeWrite.store(ends[1]);
    g_wakeRead.store(ends[0]);
}

void CutPortWaits()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    std::int64_t none = 0;
    g_cutAtNs.compare_exchange_strong(none, std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec);
    // The cut is stored first: a wait that the byte wakes finds it when it looks again.
    const int wake = g_wakeWrite.load();
    if (wake >= 0) {
        constexpr char kByte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(wake, &kByte, 1);
    }
}

int PortWakeDescriptor()
{
    return g_cutAtNs.load() == 0 ? g_wakeRead.load() : -1;
}

std::optional<std::chrono::steady_clock::time_point> PortWaitsEnd()
{
    const std::int64_t cutAtNs = g_cutAtNs.load();
    if (cutAtNs == 0)
        return std::nullopt;
    // steady_clock is CLOCK_MONOTONIC on Linux, the clock the handler read.
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(cutAtNs)) + kStopGrace;
}
