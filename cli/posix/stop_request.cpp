#include "cli/stop_request.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include "cli/cli_options.h"
#include "serial/posix/port_guard.h"
#include "serial/stop_request.h"

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<bool>* g_stop = nullptr;
std::atomic<int> g_signal{0};     // the first stop signal that came; 0 while none has
bool g_endProgressLine = false;   // stderr is a terminal, where a progress line may be open
// A station's: the write end of the pipe that wakes its thread, -1 while there is none.
std::atomic<int> g_wakeWrite{-1};
std::atomic<int> g_stops{0};   // stop signals so far, for a station

// How the user asked, in their terms; a plain string, so a handler may write it.
const char* SignalName(int signal)
{
    switch (signal) {
    case SIGINT:
        return "Ctrl-C";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP (the terminal closed)";
    case SIGQUIT:
        return "Ctrl-\\ (SIGQUIT)";
    }
    return "a signal";
}

void WriteError(const char* text)
{
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
}

// The end that cannot wait for the exchange boundary: only calls that are safe in a handler.
// The port gets its settings back and loses its exclusive flag, as its close would give them,
// and one line says what happened (a progress line is cleared first, so it starts clean).
void EndAtOnce(const char* how, int signal)
{
    RestoreOpenPortsNow();
    if (g_endProgressLine)
        WriteError("\r\x1B[K");
    WriteError("Ended at once by ");
    WriteError(how);
    WriteError(SignalName(signal));
    WriteError(": the update did not complete; the port's settings are put back. Run korvel-update "
               "again.\n");
}

void OnStopSignal(int signal)
{
    if (const int wake = g_wakeWrite.load(); wake >= 0 && ++g_stops < 3) {
        // A station's: it passes the stop on to its roads, or ends them at once.
        int none = 0;
        g_signal.compare_exchange_strong(none, signal);
        const unsigned char byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t ignored = ::write(wake, &byte, 1);
        return;
    }
    if (g_signal.exchange(signal) != 0) {
        EndAtOnce("a second ", signal);
        ::_exit(kExitInterrupted);
    }
    RequestStop(*g_stop);   // a reply that is not coming is not waited for
}

// Ctrl-\ asks for the end at once, and for the shell to see how it ended (a core, where the
// system keeps them): the port is put back first, then the signal takes its default course.
void OnQuitSignal(int signal)
{
    EndAtOnce("", signal);
    struct sigaction fallBack {};
    fallBack.sa_handler = SIG_DFL;
    sigemptyset(&fallBack.sa_mask);
    ::sigaction(signal, &fallBack, nullptr);
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, signal);
    ::sigprocmask(SIG_UNBLOCK, &quit, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

// A hang-up that was ignored when the program started stays ignored: `nohup korvel-update ... &`
// must outlive the terminal it was started from. The other stop signals are caught whatever
// their start: a script that starts a press in the background (where the shell ignores Ctrl-C
// for it) still stops it with kill -INT at the next exchange.
void CatchUnlessIgnored(int signal, const struct sigaction& action)
{
    struct sigaction found {};
    if (signal == SIGHUP && ::sigaction(signal, nullptr, &found) == 0 &&
        found.sa_handler == SIG_IGN)
        return;
    ::sigaction(signal, &action, nullptr);
}

}   // namespace

void CatchStopRequests(std::atomic<bool>* stop)
{
    static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
                  "the handler may only touch lock-free atomics");
    g_stop = stop;
    g_endProgressLine = ::isatty(STDERR_FILENO) == 1;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    // Restarted calls: the port's waits and the terminal's writes carry on where they were, so
    // a frame that has begun goes out whole. The stop takes effect at the port layer instead.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals)
        sigaddset(&action.sa_mask, signal);
    sigaddset(&action.sa_mask, SIGQUIT);
    for (const int signal : kStopSignals)
        CatchUnlessIgnored(signal, action);
    action.sa_handler = OnQuitSignal;
    CatchUnlessIgnored(SIGQUIT, action);
}

void WakeOnStopRequests(std::function<void(const std::string& how)> wake)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    // The thread reads one byte a signal (its number) and names it; the program's end ends it.
    std::thread([read = ends[0], wake = std::move(wake)] {
        unsigned char byte = 0;
        for (;;) {
            const ssize_t got = ::read(read, &byte, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got != 1)
                return;
            wake(SignalName(byte));
        }
    }).detach();
    g_wakeWrite.store(ends[1]);
}

std::string StopRequestName()
{
    const int signal = g_signal.load();
    return signal == 0 ? "" : SignalName(signal);
}
