#include "cli/stop_request.h"

#include <windows.h>

#include "cli/cli_options.h"

namespace {

std::atomic<bool>* g_stop = nullptr;
std::atomic<DWORD> g_event{0};   // the first console event that asked, plus one; 0 while none
std::function<void(const std::string&)> g_wake;   // a station's; set before any event can come
std::atomic<int> g_stops{0};
std::atomic<bool> g_asked{false};   // a stop came, by a console event or by RequestStop

const char* EventName(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
        return "Ctrl-C";
    case CTRL_BREAK_EVENT:
        return "Ctrl-Break";
    case CTRL_CLOSE_EVENT:
        return "closing the console window";
    }
    return "the console";
}

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    if (g_wake && ++g_stops < 3) {
        // A station's: the handler runs on a thread of its own, which may call it directly.
        DWORD none = 0;
        g_event.compare_exchange_strong(none, event + 1);
        g_wake(EventName(event));
        if (event == CTRL_CLOSE_EVENT)
            ::Sleep(INFINITE);
        return TRUE;
    }
    DWORD none = 0;
    g_event.compare_exchange_strong(none, event + 1);
    if (g_asked.exchange(true))
        ::ExitProcess(kExitInterrupted);   // asked twice: at once
    g_stop->store(true);
    // Windows ends the process as soon as a close handler returns; waiting here gives the press
    // the seconds Windows allows to reach its exchange boundary and close the port. The
    // program's own exit then ends this thread too.
    if (event == CTRL_CLOSE_EVENT)
        ::Sleep(INFINITE);
    return TRUE;
}

}   // namespace

void CatchStopRequests(std::atomic<bool>* stop)
{
    g_stop = stop;
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void RequestStop()
{
    g_asked.store(true);
    if (g_stop)
        g_stop->store(true);
}

void WakeOnStopRequests(std::function<void(const std::string& how)> wake)
{
    g_wake = std::move(wake);
}

std::string StopRequestName()
{
    const DWORD event = g_event.load();
    return event == 0 ? "" : EventName(event - 1);
}
