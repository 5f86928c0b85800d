#pragma once
// A failed open in words a user can act on: what went wrong and the fix, one line, the same
// in every front end.

#include <string>

#include "serial/open_failure.h"

// "Cannot open COM3 (/dev/ttyS2): <reason>. <what to do>"
std::string DescribeOpenFailure(const std::string& portName, const SOpenFailure& failure);

// What to do about a failure of `kind` on this platform ("" where there is nothing to do).
std::string OpenFailureAdvice(EOpenFailureKind kind);
