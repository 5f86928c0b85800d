/*
 * Forks an echo that holds the pty's master while the parent times the script's exchanges on the
 * slave. The two share only the pty, and each must give up the end it does not use, because both
 * finish by hang-up. The parent closes the slave before it waits for the echo.
 */
#include "bench/pty_floor.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "bench/bare_line.h"

namespace {

// Raw, and a read blocks until a byte comes.
bool MakeRaw(int fd)
{
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0)
        return false;
    ::cfmakeraw(&settings);
    // A read returns as soon as 1 byte is there, with no timer to end it early.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    return ::tcsetattr(fd, TCSANOW, &settings) == 0;
}

// Runs in the forked child and leaves through _exit, so the parent's exit handlers and buffered
// output are not run twice.
[[noreturn]] void ServeEcho(int master, const SRoadScript& script)
{
    std::vector<std::uint8_t> buffer(LargestTransfer(script));
    for (const SExchange& exchange : script.exchanges) {
        if (!ReadFull(master, buffer.data(), exchange.request.size()) ||
            !WriteFull(master, buffer.data(), static_cast<std::size_t>(exchange.replyBytes)))
            ::_exit(1);
    }
    // Closing the master hangs the slave up, and a hang-up may overtake the last reply still
    // on its way through the line discipline: stay until the client has closed its end.
    while (::read(master, buffer.data(), 1) > 0) {
    }
    ::_exit(0);
}

// Reads errno, so it has to follow the failed call directly.
double Fail(std::string* error, const std::string& what)
{
    *error = what + ": " + std::generic_category().message(errno);
    return -1;
}

}   // namespace

double FloorSecondsPerExchange(const SRoadScript& script, std::string* error)
{
    if (script.exchanges.empty()) {
        *error = "the road has no exchanges";
        return -1;
    }
    CFileDescriptor master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master.IsOpen())
        return Fail(error, "cannot open a pty");
    char name[128] = {};
    if (::grantpt(master.Get()) != 0 || ::unlockpt(master.Get()) != 0 ||
        ::ptsname_r(master.Get(), name, sizeof name) != 0 || !MakeRaw(master.Get()))
        return Fail(error, "cannot set up the pty");
    CFileDescriptor slave = OpenBareLine(name, error);
    if (!slave.IsOpen())
        return -1;

    const pid_t echo = ::fork();
    if (echo < 0)
        return Fail(error, "cannot fork the echo");
    if (echo == 0) {
        // A slave left open here would keep the master from seeing the hang-up that ends the
        // echo's last loop.
        slave.Close();
        ServeEcho(master.Get(), script);
    }
    // With the echo as sole holder of the master, its early exit hangs up the slave instead of
    // leaving the client blocked.
    master.Close();
    const double seconds = RunBareExchanges(slave.Get(), script, false);
    // Must come before waitpid: the echo stays until this end closes, so waiting first would
    // deadlock.
    slave.Close();
    int status = 0;
    ::waitpid(echo, &status, 0);
    if (seconds < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "the echo over the pty broke off";
        return -1;
    }
    // 2 seconds over 400 exchanges gives 0.005.
    return seconds / static_cast<double>(script.exchanges.size());
}
