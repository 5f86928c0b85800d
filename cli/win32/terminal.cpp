#include "cli/terminal.h"

#include <windows.h>

bool IsTerminal(int stream)
{
    const HANDLE handle = ::GetStdHandle(stream == 0 ? STD_INPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode))
        return false;
    // The progress bar redraws its line with ANSI controls, which consoles take only when told.
    if (stream != 0)
        ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    return true;
}

bool WaitForInput(int timeoutMs)
{
    return ::WaitForSingleObject(::GetStdHandle(STD_INPUT_HANDLE), DWORD(timeoutMs)) !=
           WAIT_TIMEOUT;
}

// Windows gives a port a handle of its own, never a standard stream's number, and has no
// SIGPIPE: nothing to prepare.
void PrepareStandardStreams() {}

int TerminalColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
    return 80;
}

std::string OwnProgramPath()
{
    char path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
}
