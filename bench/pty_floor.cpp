#include "bench/pty_floor.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// Raw, and a read returns as soon as one byte is there.
bool MakeRaw(int fd)
{
    termios settings {};
    if (::tcgetattr(fd, &settings) != 0)
        return false;
    ::cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    return ::tcsetattr(fd, TCSANOW, &settings) == 0;
}

// Moves all `length` bytes with `transfer` (::read or ::write), however many calls it takes.
template <typename Transfer, typename Byte>
bool Whole(Transfer transfer, int fd, Byte* buffer, std::size_t length)
{
    while (length > 0) {
        const ssize_t n = transfer(fd, buffer, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buffer += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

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
    std::size_t largest = 1;
    for (const SExchange& exchange : script.exchanges)
        largest = std::max({largest, static_cast<std::size_t>(exchange.requestBytes),
                            static_cast<std::size_t>(exchange.replyBytes)});
    return largest;
}

[[noreturn]] void ServeEcho(int master, const SRoadScript& script)
{
    std::vector<std::uint8_t> buffer(LargestTransfer(script));
    for (const SExchange& exchange : script.exchanges) {
        if (!ReadFull(master, buffer.data(), static_cast<std::size_t>(exchange.requestBytes)) ||
            !WriteFull(master, buffer.data(), static_cast<std::size_t>(exchange.replyBytes)))
            ::_exit(1);
    }
    // Closing the master hangs the slave up, and a hang-up may overtake the last reply still
    // on its way through the line discipline: stay until the client has closed its end.
    while (::read(master, buffer.data(), 1) > 0) {
    }
    ::_exit(0);
}

double Fail(std::string* error, const std::string& what)
{
    *error = what + ": " + std::strerror(errno);
    return -1;
}

} // namespace

double FloorSecondsPerExchange(const SRoadScript& script, std::string* error)
{
    if (script.exchanges.empty()) {
        *error = "the road has no exchanges";
        return -1;
    }
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return Fail(error, "cannot open a pty");
    char name[128] = {};
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0 ||
        !MakeRaw(master)) {
        ::close(master);
        return Fail(error, "cannot set up the pty");
    }
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0 || !MakeRaw(slave)) {
        ::close(master);
        return Fail(error, std::string("cannot open ") + name);
    }

    const pid_t echo = ::fork();
    if (echo < 0) {
        ::close(master);
        ::close(slave);
        return Fail(error, "cannot fork the echo");
    }
    if (echo == 0) {
        ::close(slave);
        ServeEcho(master, script);
    }
    ::close(master);

    std::vector<std::uint8_t> request(LargestTransfer(script), 0x55);
    std::vector<std::uint8_t> reply(request.size());
    bool ok = true;
    const auto start = std::chrono::steady_clock::now();
    for (const SExchange& exchange : script.exchanges) {
        if (!WriteFull(slave, request.data(), static_cast<std::size_t>(exchange.requestBytes)) ||
            !ReadFull(slave, reply.data(), static_cast<std::size_t>(exchange.replyBytes))) {
            ok = false;
            break;
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    ::close(slave);
    int status = 0;
    ::waitpid(echo, &status, 0);
    if (!ok || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "the echo over the pty broke off";
        return -1;
    }
    return elapsed.count() / static_cast<double>(script.exchanges.size());
}
