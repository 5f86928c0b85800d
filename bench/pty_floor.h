#pragma once
// The floor under every figure: a road's exchanges, the same sizes in the same order, over a
// bare pty. A forked echo on the master reads each request whole and writes its reply; the
// client on the slave writes the request and reads the reply with plain blocking reads. No
// timeouts, no checks, no protocol: only what the pty and two processes cost.

#include <string>

#include "bench/road_script.h"

// Seconds per exchange over the whole script, or a negative value with the reason in `error`.
double FloorSecondsPerExchange(const SRoadScript& script, std::string* error);
