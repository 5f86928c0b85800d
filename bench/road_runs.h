#pragma once
// Whole roads as users run them: korvel-update (or a user's own pyserial script) in its own
// process against korvel-sim in another, timed from the outside.

#include <string>

#include "bench/programs.h"
#include "bench/road_script.h"

struct SRoadRun {
    bool ok = false;
    std::string failure;      // what went wrong, when not ok
    double wallSeconds = 0;   // launch to exit
    // From the press's first status text (before the DTR pulse) to its completion text (after
    // the last reply): the exchange loop without the program's start and end.
    double loopSeconds = 0;
    long peakRssKiB = 0;
    double cpuSeconds = 0;   // user + system of the program (and of what it waited for)
    long wakeUps = 0;        // the times it slept and was woken
    // Behind an adapter: the time left the press showed when it first reached each of
    // kTimeLeftShares of the road, and what the road then took, from its record's times; -1 where
    // it showed none.
    double shownLeftSeconds[2] = {-1, -1};
    double takenSeconds[2] = {-1, -1};
};

// The shares of the road at which the time left is held against what the road then took.
inline constexpr int kTimeLeftShares[2] = {25, 50};

// One press of `road` by korvel-update --yes, against a fresh korvel-sim, paced at 19200 baud
// or not, and behind a USB adapter's latency timer of `usbLatencyMs` when that is not 0.
SRoadRun RunUpdateRoad(const SPrograms& programs, ERoad road, bool paced, int usbLatencyMs = 0);

// What a press costs besides its road: korvel-update --version (the program's start and its
// image), and a press that a programmer with no updates left ends after two exchanges (the
// start, the port's open and checks, one pause). Ok when each said what it should.
SRoadRun RunUpdateVersion(const SPrograms& programs);
SRoadRun RunUpdateRefused(const SPrograms& programs);
// The bootloader road by the pyserial peer, against a fresh unpaced korvel-sim. `imagePath`
// holds the usable firmware image. The loop time is the peer's own.
SRoadRun RunPeerRoad(const SPrograms& programs, const std::string& imagePath);
