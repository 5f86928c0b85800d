/*
 * Drives a terminal line with termios settings and plain read and write calls. OpenBareLine
 * returns a descriptor whose reads time out, and RunBareExchanges takes such a descriptor through
 * WriteFull and ReadFull, one exchange after the other. Both go through Whole, which turns a
 * timed-out read, an end of file and an error into the same false, so a silent line and a broken
 * one both come out as -1.
 */
#include "bench/bare_line.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <vector>

namespace {

// VTIME counts tenths of a second, so 50 is 5 s. The timer starts afresh with each read: it bounds
// a silence, not a whole reply.
constexpr cc_t kSilenceDeciseconds = 50;

// Moves all `length` bytes with `transfer` (::read or ::write).
template <typename Transfer, typename Byte>
bool Whole(Transfer transfer, int fd, Byte* buffer, std::size_t length)
{
    // A short transfer moves the pointer on and asks for the rest; a zero length succeeds without
    // a call.
    while (length > 0) {
        const ssize_t n = transfer(fd, buffer, length);
        // A signal that arrives before any byte moved is no failure of the line, so the same call
        // is made again.
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too: it is what read gives once VTIME has run out.
        if (n <= 0)
            return false;
        buffer += n;
        length -= static_cast<std::size_t>(n);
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
    // Starting at 1 keeps the buffers non-empty even for a script without exchanges.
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
    // CLOCAL ignores the modem control lines and CREAD switches the receiver on; cfmakeraw sets
    // neither.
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
    // Both buffers have the size of the longest transfer and are made before the clock starts, so
    // no allocation is timed.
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
