/*
 * Drives a road's scripted exchanges over a file descriptor with next to no code of its own and
 * times them. OpenBareLine hands out a raw descriptor whose reads give up after a silence; both
 * runners then write each request whole and collect a reply of the scripted length before the next
 * request goes out. One runner uses plain reads, the other a poll and one timer sleep per reply,
 * and that one also reports the CPU time and context switches of its own thread. Replies are
 * counted, not compared, so a wrong byte does not fail a run.
 */
#include "bench/bare_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <utility>
#include <vector>

#include "serial/programmer_line.h"

namespace {

// VTIME counts tenths of a second in a single cc_t, so 50 is five seconds.
constexpr cc_t kSilenceDeciseconds = 50;

// Moves all `length` bytes with `transfer` (::read or ::write).
template <typename Transfer, typename Byte>
bool Whole(Transfer transfer, int fd, Byte* buffer, std::size_t length)
{
    while (length > 0) {
        const ssize_t n = transfer(fd, buffer, length);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero ends the transfer as an error does: on a line set up by OpenBareLine a read returns
        // 0 once VTIME has run out, and going round again would wait on a silent line forever.
        if (n <= 0)
            return false;
        buffer += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

using CClock = std::chrono::steady_clock;

double ThreadCpuSeconds(long* wakeUps)
{
    // RUSAGE_THREAD keeps the work of other threads out of the figures. Both count from the
    // thread's start, so a caller has to subtract an earlier reading.
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    *wakeUps = usage.ru_nvcsw;
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Waits until `fd` has a byte to read, or five seconds of silence have passed.
bool AwaitByte(int fd)
{
    pollfd watch{fd, POLLIN, 0};
    int result = 0;
    // poll takes milliseconds: 50 * 100 = 5000. A wait cut short by a signal starts again with the
    // full five seconds.
    while ((result = ::poll(&watch, 1, kSilenceDeciseconds * 100)) < 0 && errno == EINTR) {
    }
    return result > 0 && (watch.revents & POLLIN);
}

// Reads `length` bytes as korvel-update's port does: a wait for the first, one sleep for the
// line time of the rest, then whatever is still missing byte by byte.
bool ReadAsThePort(int fd, int timer, std::uint8_t* buffer, std::size_t length)
{
    constexpr auto kByteTime =
        std::chrono::nanoseconds(std::int64_t(1'000'000'000) * kLineBitsPerByte / kLineBaudRate);
    bool slept = false;
    while (length > 0) {
        if (!AwaitByte(fd))
            return false;
        const ssize_t n = ::read(fd, buffer, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buffer += n;
        length -= static_cast<std::size_t>(n);
        // exchange returns the old value of `slept` and sets it, so a reply gets one sleep at
        // most; after that, missing bytes are waited for by AwaitByte alone.
        if (length == 0 || std::exchange(slept, true))
            continue;
        // `length` is now what the first read left over: with 1 of 10 bytes in, the sleep lasts
        // nine byte times. steady_clock is CLOCK_MONOTONIC on Linux, the clock the timer was
        // created with, so its time since epoch serves as the absolute expiry.
        const auto end = (CClock::now() + kByteTime * length).time_since_epoch();
        const auto seconds = std::chrono::floor<std::chrono::seconds>(end);
        const itimerspec at{{0, 0},
                            {static_cast<time_t>(seconds.count()),
                             static_cast<long>(std::chrono::nanoseconds(end - seconds).count())}};
        pollfd watch{timer, POLLIN, 0};
        // The poll has no time limit, so it is entered only when the timer was armed. The expiry
        // is not read off, because setting the timer again clears it.
        if (::timerfd_settime(timer, TFD_TIMER_ABSTIME, &at, nullptr) == 0)
            (void)::poll(&watch, 1, -1);
    }
    return true;
}

}   // namespace

bool ReadFull(int fd, std::uint8_t* buffer, std::size_t length)
{
    return Whole(::read, fd, buffer, length);
}

bool WriteFull(int fd, const std::uint8_t* buffer, std::size_t length)
{
    return Whole(::write, fd, buffer, length);
}

std::size_t LargestTransfer(const SRoadScript& script)
{
    // Starting at 1 keeps the buffers sized from this non-empty, even for a script without
    // exchanges.
    std::size_t largest = 1;
    for (const SExchange& exchange : script.exchanges)
        largest = std::max(
            {largest, exchange.request.size(), static_cast<std::size_t>(exchange.replyBytes)});
    return largest;
}

CFileDescriptor OpenBareLine(const std::string& path, std::string* error)
{
    CFileDescriptor line(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    termios settings{};
    if (!line.IsOpen() || ::tcgetattr(line.Get(), &settings) != 0) {
        *error = "cannot open " + path + ": " + std::generic_category().message(errno);
        return {};
    }
    ::cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    // VMIN 0 with VTIME: a read returns the moment a byte is there, as a blocking one does.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = kSilenceDeciseconds;
    if (::tcsetattr(line.Get(), TCSANOW, &settings) != 0) {
        *error = "cannot set up " + path + ": " + std::generic_category().message(errno);
        return {};
    }
    return line;
}

double RunBareExchanges(int fd, const SRoadScript& script, bool sendRequests)
{
    std::vector<std::uint8_t> filler(LargestTransfer(script), 0x55);
    std::vector<std::uint8_t> reply(filler.size());
    const auto start = std::chrono::steady_clock::now();
    for (const SExchange& exchange : script.exchanges) {
        const std::uint8_t* request = sendRequests ? exchange.request.data() : filler.data();
        if (!WriteFull(fd, request, exchange.request.size()) ||
            !ReadFull(fd, reply.data(), static_cast<std::size_t>(exchange.replyBytes)))
            return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

SWaitingRun RunWaitingExchanges(int fd, const SRoadScript& script)
{
    SWaitingRun run;
    const CFileDescriptor timer(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC));
    std::vector<std::uint8_t> reply(LargestTransfer(script));
    long wakeUpsBefore = 0;
    const double cpuBefore = ThreadCpuSeconds(&wakeUpsBefore);
    const auto start = CClock::now();
    for (const SExchange& exchange : script.exchanges) {
        // Leaving here keeps `seconds` at -1, which is how the caller learns that the run broke
        // off.
        if (!timer.IsOpen() || !WriteFull(fd, exchange.request.data(), exchange.request.size()) ||
            !ReadAsThePort(fd, timer.Get(), reply.data(),
                           static_cast<std::size_t>(exchange.replyBytes)))
            return run;
    }
    run.seconds = std::chrono::duration<double>(CClock::now() - start).count();
    // This stores the thread's total count in wakeUps; the next line turns it into the count for
    // this run.
    run.cpuSeconds = ThreadCpuSeconds(&run.wakeUps) - cpuBefore;
    run.wakeUps -= wakeUpsBefore;
    return run;
}
