#pragma once
// How far the whole road has come, for one progress bar from the first block to the last: every
// phase weighted by the bytes it puts on the line, the fixed pauses counted as the bytes the
// line could have carried meanwhile, so the bar moves at the pace the road does and never
// starts again. One time-left figure for every front end.

#include <chrono>
#include <string>

#include "update/front_end.h"

struct SRoadBar {
    int permille = 0;              // of the whole road, 0..1000; never falls within a press
    const char* phaseName = "";    // "program memory write"
    std::string timeLeft;          // "0:42 left"; empty while there is too little to go by

    int Percent() const { return permille / 10; }
    // "program memory write 37%, 0:42 left"
    std::string Text() const;
};

class CRoadProgress {
public:
    using CClock = std::chrono::steady_clock;

    // A new press: the next report starts the road and its clock.
    void Start();
    // What the bar shows after `progress`, reported at `now`.
    SRoadBar Report(const SProgress& progress, CClock::time_point now);

private:
    bool m_started = false;
    CClock::time_point m_start;
    int m_permille = 0;
};

// "1:05 left" for a road `permille` done after `elapsedMs`, the seconds rounded up; empty
// before the first second or at either end of the road, where a rate means nothing.
std::string TimeLeftText(std::int64_t elapsedMs, int permille);
