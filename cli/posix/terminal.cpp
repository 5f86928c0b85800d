#include "cli/terminal.h"

#include <unistd.h>

bool IsTerminal(int stream)
{
    return ::isatty(stream) == 1;
}
