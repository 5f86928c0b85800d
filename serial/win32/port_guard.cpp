#include "serial/win32/port_guard.h"

#include <array>
#include <atomic>
#include <mutex>

namespace {

// One press opens one port; the port dialog may hold a second for a moment.
constexpr std::size_t kGuardedPorts = 4;

struct SGuardedPort {
    HANDLE handle = nullptr;
    DCB atOpen{};
};

std::mutex g_portsMutex;
std::array<SGuardedPort, kGuardedPorts> g_ports;   // guarded by g_portsMutex

std::atomic<HANDLE> g_wake{nullptr};
std::atomic<ULONGLONG> g_cutAt{0};   // GetTickCount64; 0 while no stop was asked

}   // namespace

void GuardOpenPort(HANDLE handle, const DCB& atOpen)
{
    const std::lock_guard<std::mutex> lock(g_portsMutex);
    for (SGuardedPort& port : g_ports) {
        if (port.handle == nullptr) {
            port = {handle, atOpen};
            return;
        }
    }
}

void ReleaseOpenPort(HANDLE handle)
{
    const std::lock_guard<std::mutex> lock(g_portsMutex);
    for (SGuardedPort& port : g_ports) {
        if (port.handle == handle) {
            port.handle = nullptr;
        }
    }
}

void RestoreOpenPortsNow()
{
    const std::lock_guard<std::mutex> lock(g_portsMutex);
    for (SGuardedPort& port : g_ports) {
        if (port.handle == nullptr) {
            continue;
        }
        DCB atOpen = port.atOpen;
        SetCommState(port.handle, &atOpen);
        PurgeComm(port.handle, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
    }
}

void PreparePortWaits()
{
    if (g_wake.load() != nullptr) {
        return;
    }
    // Manual reset: every wait that has begun sees it, until the next press lifts the cut.
    const HANDLE wake = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE none = nullptr;
    if (wake != nullptr && !g_wake.compare_exchange_strong(none, wake)) {
        CloseHandle(wake);
    }
}

void CutPortWaits()
{
    ULONGLONG none = 0;
    g_cutAt.compare_exchange_strong(none, GetTickCount64());
    // The cut is stored first: a wait that the event wakes finds it when it looks again.
    if (const HANDLE wake = g_wake.load()) {
        SetEvent(wake);
    }
}

void LiftPortWaitsCut()
{
    g_cutAt.store(0);
    if (const HANDLE wake = g_wake.load()) {
        ResetEvent(wake);
    }
}

HANDLE PortWakeEvent()
{
    return g_cutAt.load() == 0 ? g_wake.load() : nullptr;
}

std::optional<ULONGLONG> PortWaitsEnd()
{
    const ULONGLONG cutAt = g_cutAt.load();
    if (cutAt == 0) {
        return std::nullopt;
    }
    return cutAt + kStopGraceMs;
}
