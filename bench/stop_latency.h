#pragma once
// How soon korvel-update ends after a first Ctrl-C while the reply it waits for never comes
// (a silent programmer, its 5 s reply timeout running): the stop wakes the wait.

#include <string>

struct SStopLatencyRun {
    bool ok = false;
    std::string failure;
    double seconds = 0;   // from the Ctrl-C to the exit
};

SStopLatencyRun MeasureStopDuringSilentReply(const std::string& updatePath,
                                             const std::string& simPath);
