#pragma once
// korvel-update as a station of N programmers at once, against N korvel-sims, timed and
// measured from the outside: the station's wall time, the CPU its road processes took, and the
// station's own CPU and memory beside theirs.

#include <string>

#include "bench/programs.h"

struct SStationRun {
    bool ok = false;
    std::string failure;            // what went wrong, when not ok
    int completed = 0;              // roads whose summary row says "Upgrade completed!"
    double wallSeconds = 0;         // launch to exit
    double roadsCpuSeconds = 0;     // user + system of every road process together
    double stationCpuSeconds = 0;   // user + system of the station itself
    long stationPeakKiB = 0;        // the station's own peak resident set
    long roadPeakKiB = 0;           // the largest road process's peak resident set
    long treePeakKiB = 0;           // station and road processes together, at their peak
};

// `roads` bootloader roads at once (--all --yes over a device folder of the simulators' ptys),
// each against a korvel-sim of its own, paced at 19200 baud or not; in korvel-update's station,
// or in the station window (offscreen) when `window`. With `cores` above 0 the station and its
// roads run on CPUs 0 to cores - 1 only (as under taskset -c 0,1), the simulators wherever the
// machine puts them.
SStationRun RunStationRoads(const SPrograms& programs, int roads, bool paced, bool window = false,
                            int cores = 0);
