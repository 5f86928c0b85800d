#include "cli/stop_request.h"

#include <windows.h>

#include "cli/cli_options.h"

namespace {

std::atomic<bool>* g_stop = nullptr;
std::atomic<DWORD> g_event{0};      // the first console event that asked, plus one; 0 while none
std::atomic<bool> g_asked{false};   // a stop came, by a console event or by RequestStop

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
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

std::string StopRequestName()
{
    switch (g_event.load()) {
    case 0:
        return "";
    case CTRL_C_EVENT + 1:
        return "Ctrl-C";
    case CTRL_BREAK_EVENT + 1:
        return "Ctrl-Break";
    case CTRL_CLOSE_EVENT + 1:
        return "closing the console window";
    }
    return "the console";
}
