#pragma once
// A failed open in words a user can act on: what went wrong and the fix, one line, the same
// in every front end.

#include <string>
#include <vector>

#include "serial/open_failure.h"

// "Cannot open COM3 (/dev/ttyS2): <reason>. <what to do>"
std::string DescribeOpenFailure(const std::string& portName, const SOpenFailure& failure);

// What to do about a failure of `kind` on this platform ("" where there is nothing to do).
std::string OpenFailureAdvice(EOpenFailureKind kind);

// Other processes have the port open, each able to take the programmer's replies: "ModemManager
// (process 812) also has /dev/ttyACM0 open: it can take the programmer's replies. Stop it or tell
// it to ignore this adapter." "" when there are none.
std::string DescribeOtherOpeners(const std::string& device, const std::vector<SDeviceOpener>& openers);
