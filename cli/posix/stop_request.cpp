#include "cli/stop_request.h"

#include <csignal>
#include <unistd.h>

#include "cli/cli_options.h"

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<bool>* g_stop = nullptr;
std::atomic<int> g_signal {0};   // the first stop signal that came; 0 while none has
bool g_endLine = false;          // stderr is a terminal, where a progress line may be open

void OnStopSignal(int signal)
{
    if (g_signal.exchange(signal) != 0) {
        // Asked twice: the user will not wait for the exchange boundary. Only calls that are
        // safe in a handler; a progress line is ended so the shell's prompt starts clean.
        if (g_endLine) {
            constexpr char kEndLine[] = "\n";
            [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, kEndLine, 1);
        }
        ::_exit(kExitInterrupted);
    }
    g_stop->store(true);
}

} // namespace

void CatchStopRequests(std::atomic<bool>* stop)
{
    static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
                  "the handler may only touch lock-free atomics");
    g_stop = stop;
    g_endLine = ::isatty(STDERR_FILENO) == 1;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    // Restarted calls: the port's waits and the terminal's writes carry on where they were, so
    // a frame that has begun goes out whole. The stop takes effect at the port layer instead.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals)
        sigaddset(&action.sa_mask, signal);
    for (const int signal : kStopSignals)
        ::sigaction(signal, &action, nullptr);
}

std::string StopRequestName()
{
    switch (g_signal.load()) {
    case 0: return "";
    case SIGINT: return "Ctrl-C";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP (the terminal closed)";
    }
    return "a signal";
}
