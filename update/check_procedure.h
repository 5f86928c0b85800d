#pragma once
// A check: what a press would do on a port, without doing it. It opens the port as a press
// does and runs the press's own opening (the DTR pulse, the state probe, the version query)
// and, from a programmer already in its bootloader, the bootloader's version query; then it
// closes the port. Nothing else is sent: the programmer is left as it was, and the front end
// words what a press would do from `programmer` (services/check_words.h).

#include <atomic>
#include <cstdint>
#include <string>

#include "update/programmer_answer.h"
#include "update/update_procedure.h"

struct SCheckOutcome {
    SPressOutcome press;   // the port, the stop, who else had it open; `upgraded` stays false
    SProgrammerAnswer programmer;
    bool bootloaderAsked = false;         // the programmer was in its bootloader and was asked
    std::uint8_t bootloaderVersion = 0;   // its answer (255 when the exchange failed)
};

// Whether the programmer answered so that a press would take a road or know it can take none
// (no more updates); false where a press would end with a communication or state error.
bool Answered(const SCheckOutcome& check);

// As RunUpdate, but the check. The status line gets the texts a press would show up to where
// the check ends.
SCheckOutcome RunCheck(const std::string& portName, CStatusWindow* statusLine,
                       CWireTrace* trace = nullptr, const std::atomic<bool>* stop = nullptr);
