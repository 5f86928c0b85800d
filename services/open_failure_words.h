#pragma once
// A failed open in words a user can act on: what went wrong and the fix, one line, the same
// in every front end.

#include <string>
#include <vector>

#include "serial/open_failure.h"
#include "serial/port_list.h"

// "Cannot open COM3 (/dev/ttyS2): <reason>. <what to do>"
std::string DescribeOpenFailure(const std::string& portName, const SOpenFailure& failure);

// What makes a port no choice ("this machine's console", "the terminal this program runs in");
// "" for a kind that is no refusal of ours.
std::string RefusalWords(EOpenFailureKind kind);

// A port list's entry as a person knows the port: "FT232R USB UART A12345 - ttyUSB0", the bare
// name ("COM2") where the system says nothing more; "COM1 (refused: this machine's console)"
// for a port that every open refuses. The name itself stays what is stored and opened.
std::string PortEntryLabel(const SPortEntry& entry);

// What to do about a failure of `kind` on this platform ("" where there is nothing to do).
std::string OpenFailureAdvice(EOpenFailureKind kind);

// Other processes have the port open, each able to take the programmer's replies: "ModemManager
// (process 812) also has /dev/ttyACM0 open: it can take the programmer's replies. Stop it or tell
// it to ignore this adapter." "" when there are none.
std::string DescribeOtherOpeners(const std::string& device,
                                 const std::vector<SDeviceOpener>& openers);
