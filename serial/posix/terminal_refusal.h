#pragma once
// Terminals no road may run on: the machine's console (a road there pulses DTR into it and
// writes binary frames between its messages) and the terminal the updater itself runs in (it
// would read keystrokes as replies and leave the user's terminal raw).

#include <string>
#include <sys/types.h>

#include "serial/open_failure.h"

// Where the kernel tells which terminals are consoles: /proc/consoles and
// sys/class/tty/console/active, with sys/class/tty/<name>/{dev,active} behind them.
struct SSystemFolders {
    std::string proc = "/proc";
    std::string sys = "/sys";
};

// The folders every later open consults; tests point them at a fake of their own.
void UseSystemFolders(const SSystemFolders& folders);

// kConsole or kControllingTerminal when the terminal device `device` (an st_rdev) may carry no
// road, kNone otherwise. `fd`, when not -1, is the device opened: the kernel then also says
// whether it is this process's controlling terminal.
EOpenFailureKind TerminalRefusal(dev_t device, int fd);
