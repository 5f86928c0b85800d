#pragma once
// What a check found, in the words every front end shows: what a press would do on the port,
// one line, and the name its record gives the programmer's state (the road a press would take
// is RoadOf the check's choice). One table for all of them, as the failure meanings are.

#include <string>

#include "update/check_procedure.h"

// "Firmware 130: a press takes the bootloader road, entering the bootloader with the
// challenge.", "In its bootloader (bootloader version 181): ...", ...
std::string CheckVerdict(const SCheckOutcome& check);

// For the check's record: "firmware", "bootloader", "exhausted", "unknown" (an answer that is
// no state), or "" when the state probe itself failed.
const char* ProgrammerStateName(const SCheckOutcome& check);
