#pragma once
// How far the whole road has come, for one progress bar from the first block to the last: every
// phase weighted by the bytes it puts on the line, the fixed pauses counted as the bytes the
// line could have carried meanwhile, so the bar moves at the pace the road does and never
// starts again. One time-left figure for every front end, from the pace measured so far: a USB
// adapter that holds every reply for its latency timer makes a road of many short exchanges
// far slower than its bytes say, and the estimate follows it.

#include <chrono>
#include <string>

#include "update/front_end.h"

// The bar counts thousandths of the whole road: the one range of every view's bar.
constexpr int kWholeRoadPermille = 1000;
constexpr int kPermillePerPercent = kWholeRoadPermille / 100;

struct SRoadBar {
    int permille = 0;             // of the whole road, 0..kWholeRoadPermille; never falls
    const char* phaseName = "";   // "program memory write"
    std::string timeLeft;         // "0:42 left"; empty while there is too little to go by

    // What a road's event carries, and a station's row shows, of the bar: whole percents.
    int Percent() const { return permille / kPermillePerPercent; }
    // "program memory write 37%, 0:42 left"
    std::string Text() const;
};

// Some stretch of a road: the bytes it puts on the line (a pause counted as the bytes the line
// could have carried meanwhile), and its round trips, each a request whose reply is awaited.
struct SRoadWork {
    double lineBytes = 0;
    double roundTrips = 0;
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
    SRoadWork m_done;   // where the bar stands
    SRoadWork m_left;
};

// "1:05 left" for a road that did `done` in `elapsedMs` and has `left` to go, at the pace it
// kept so far: the line's own pace for the bytes, the rest of the time spread over the round
// trips. The seconds are rounded up; empty before the first second or at either end of the
// road, where a pace means nothing.
std::string TimeLeftText(std::int64_t elapsedMs, SRoadWork done, SRoadWork left);
