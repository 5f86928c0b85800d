// A line partner for the Windows port tests under Wine: a pseudo-terminal whose far end sends
// back every byte it receives. It prints the slave's path on its first line of output and keeps
// the slave open itself, so the line survives the port under test opening and closing it.
// Ends on SIGTERM or SIGINT, or by itself after `--lifetime SECONDS` (default 1800).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace {

volatile sig_atomic_t g_stop = 0;

void OnStopSignal(int)
{
    g_stop = 1;
}

bool MakeRaw(int fd)
{
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) {
        return false;
    }
    ::cfmakeraw(&settings);
    return ::tcsetattr(fd, TCSANOW, &settings) == 0;
}

}   // namespace

int main(int argc, char** argv)
{
    long lifetimeSeconds = 1800;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--lifetime") == 0) {
            lifetimeSeconds = std::strtol(argv[i + 1], nullptr, 10);
        }
    }

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::fprintf(stderr, "pty_echo: no pseudo-terminal: %s\n",
                     std::generic_category().message(errno).c_str());
        return 1;
    }
    const char* slavePath = ::ptsname(master);
    const int slave = slavePath != nullptr ? ::open(slavePath, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (slave < 0 || !MakeRaw(slave)) {
        std::fprintf(stderr, "pty_echo: cannot hold the slave side: %s\n",
                     std::generic_category().message(errno).c_str());
        return 1;
    }
    std::printf("%s\n", slavePath);
    std::fflush(stdout);

    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(lifetimeSeconds);
    unsigned char buffer[4096];
    while (g_stop == 0 && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{master, POLLIN, 0};
        const int events = ::poll(&ready, 1, 200);
        if (events <= 0 || (ready.revents & POLLIN) == 0) {
            continue;
        }
        const ssize_t count = ::read(master, buffer, sizeof buffer);
        if (count <= 0) {
            continue;
        }
        for (ssize_t written = 0; written < count;) {
            const ssize_t step =
                ::write(master, buffer + written, static_cast<size_t>(count - written));
            if (step < 0 && errno != EINTR) {
                break;
            }
            written += step > 0 ? step : 0;
        }
    }
    ::close(slave);
    ::close(master);
    return 0;
}
