#pragma once
// Whose terminal a device is, from the controlling terminal every process this user may see
// names in proc/<pid>/stat: a shell's pane in tmux or script, the pty sudo runs a command in, a
// serial port with a login prompt (getty) on it. A road there would write into that session
// and read its keystrokes as replies.

#include <optional>
#include <sys/types.h>

#include "serial/open_failure.h"

// The process of the session whose controlling terminal `device` (an st_rdev) is: its session
// leader (the shell, the getty) where it can be seen, otherwise the first process of it.
std::optional<SDeviceOpener> TerminalOwner(dev_t device);
