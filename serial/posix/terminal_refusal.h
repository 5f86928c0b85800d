#pragma once
// Terminals no road may run on: the machine's console (a road there pulses DTR into it and
// writes binary frames between its messages), the terminal the updater itself runs in and the
// terminal of any other session (a road would read keystrokes as replies and leave the user's
// terminal raw).

#include <sys/stat.h>

#include "serial/open_failure.h"
#include "serial/posix/system_folders.h"

// kConsole, kControllingTerminal or kSessionTerminal when the terminal device `device` (its stat
// record) may carry no road, kNone otherwise. `fd`, when not -1, is the device opened: the
// kernel then also says whether it is this process's controlling terminal. For another
// session's terminal, `owner` (may be null) is given the process it belongs to.
//
// The consoles are the ones proc/consoles and sys/class/tty/console/active name, with
// sys/class/tty/<name>/{dev,active} behind them, and the device dev/console itself is (in a
// container, a pseudo-terminal of the host).
EOpenFailureKind TerminalRefusal(const struct stat& device, int fd, SDeviceOpener* owner = nullptr);

// The refusal of `kind` in a few words, for SOpenFailure::reason.
const char* TerminalRefusalReason(EOpenFailureKind kind);
