#include "cli/terminal.h"

#include <poll.h>
#include <unistd.h>

bool IsTerminal(int stream)
{
    return ::isatty(stream) == 1;
}

bool WaitForInput(int timeoutMs)
{
    pollfd input {STDIN_FILENO, POLLIN, 0};
    return ::poll(&input, 1, timeoutMs) != 0;   // an error (EINTR) also lets the caller look
}
