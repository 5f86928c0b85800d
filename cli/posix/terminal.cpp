#include "cli/terminal.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

EOpenProblem ClassifyOpenFailure(int code)
{
    switch (code) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return EOpenProblem::kNotFound;
    case EBUSY:
    case EWOULDBLOCK:
        return EOpenProblem::kBusy;
    case EACCES:
    case EPERM:
        return EOpenProblem::kDenied;
    case ENOTTY:
        return EOpenProblem::kNotSerial;
    default:
        return EOpenProblem::kOther;
    }
}

std::string AdviceFor(EOpenProblem problem)
{
    switch (problem) {
    case EOpenProblem::kNotFound:
        return "Check the cable and the port name; korvel-update --list-ports shows the ports of "
               "this machine.";
    case EOpenProblem::kDenied:
        return "Add your user to the dialout group (sudo usermod -aG dialout $USER) and log in "
               "again.";
    case EOpenProblem::kBusy:
        return "Close it and try again.";
    case EOpenProblem::kNotSerial:
    case EOpenProblem::kOther:
        return "";
    }
    return "";
}

bool IsTerminal(int stream)
{
    return ::isatty(stream) == 1;
}

bool WaitForInput(int timeoutMs)
{
    pollfd input {STDIN_FILENO, POLLIN, 0};
    return ::poll(&input, 1, timeoutMs) != 0;   // an error (EINTR) also lets the caller look
}
