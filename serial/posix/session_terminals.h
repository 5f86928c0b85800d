#pragma once
// Whose terminal a device is, from the controlling terminal every process this user may see
// names in proc/<pid>/stat: a shell's pane in tmux or script, the pty sudo runs a command in, a
// serial port with a login prompt (getty) on it. A road there would write into that session
// and read its keystrokes as replies.

#include <sys/stat.h>

#include <optional>

#include "serial/open_failure.h"

// The process of the session whose controlling terminal `device` (its stat record) is: its
// session leader (the shell, the getty) where it can be seen, otherwise the first process of
// it. A pty's number says nothing of its devpts instance: a process counts only where it also
// has that very pty open (a shell, a getty and a command under sudo hold it as their standard
// streams).
std::optional<SDeviceOpener> TerminalOwner(const struct stat& device);
