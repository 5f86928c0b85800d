#include "cli/terminal.h"

#include <windows.h>

EOpenProblem ClassifyOpenFailure(int code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return EOpenProblem::kNotFound;
    case ERROR_ACCESS_DENIED:     // what Windows answers for a port another program has open
    case ERROR_SHARING_VIOLATION:
        return EOpenProblem::kBusy;
    case ERROR_BAD_DEVICE:
        return EOpenProblem::kNotSerial;
    default:
        return EOpenProblem::kOther;
    }
}

std::string AdviceFor(EOpenProblem problem)
{
    switch (problem) {
    case EOpenProblem::kNotFound:
        return "Check the cable and the port name (the Device Manager shows the COM number); "
               "korvel-update --list-ports shows the ports Windows knows.";
    case EOpenProblem::kBusy:
        return "Close the program that uses it (a terminal, another updater) and try again.";
    case EOpenProblem::kDenied:
    case EOpenProblem::kNotSerial:
    case EOpenProblem::kOther:
        return "";
    }
    return "";
}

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
    return ::WaitForSingleObject(::GetStdHandle(STD_INPUT_HANDLE), DWORD(timeoutMs))
           != WAIT_TIMEOUT;
}
