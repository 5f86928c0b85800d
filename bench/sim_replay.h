#pragma once
// korvel-update's requests, byte for byte as it wrote them, replayed to a fresh korvel-sim by
// the bare client: one write, blocking reads, no timeouts, no pauses, no checks. The simulator
// answers them exactly as it answers korvel-update, so the replay costs what the simulator and
// the pty cost, and whatever korvel-update takes beyond it is its own.

#include <string>

#include "bench/bare_line.h"
#include "bench/programs.h"
#include "bench/road_script.h"

// Seconds for all the exchanges of `script` (no pauses), paced at 19200 baud or not; negative
// with the reason in `error`.
double ReplaySeconds(const SPrograms& programs, const SRoadScript& script, bool paced,
                     std::string* error);

// The same requests to a fresh korvel-sim --pace, read with only the waits korvel-update's port
// makes (RunWaitingExchanges); negative seconds when the simulator did not answer them in full.
SWaitingRun WaitingReplay(const SPrograms& programs, const SRoadScript& script, std::string* error);
