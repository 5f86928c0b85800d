#pragma once
// What a check found, in the words every front end shows: what a press would do on the port,
// one line, and the names its record gives the programmer's state and the road. One table
// for all of them, as the failure meanings are.

#include <string>

#include "update/check_procedure.h"

// "Firmware 130: a press takes the bootloader road, entering the bootloader with the
// challenge.", "In its bootloader (bootloader version 181): ...", ...
std::string CheckLine(const SCheckOutcome& check);

// For the check's record: "firmware", "bootloader", "exhausted", "unknown" (an answer that is
// no state), or "" when the state probe itself failed.
const char* ProgrammerStateName(const SCheckOutcome& check);
// The road a press would take: "bootloader", "socket", or "" for none.
const char* CheckRoadName(const SCheckOutcome& check);
