#pragma once
// How long the window takes to come up, and what it holds in memory once it is there.
//
// The shell has no hook that says "shown", so the first paint is taken from Qt's own painting
// log (QT_LOGGING_RULES, a toolkit setting the shell knows nothing of): the line where the main
// window's first frame is flushed. The window is then ended with SIGTERM; its peak memory is
// the kernel's count for the child.

#include <string>

#include "bench/programs.h"

struct SWindowStart {
    bool ok = false;
    std::string failure;
    double firstPaintSeconds = 0;   // launch to the main window's first flushed frame
    long peakRssKiB = 0;
};

// Starts the window offscreen in `directory`, which holds its settings file.
SWindowStart MeasureWindowStart(const SPrograms& programs, const std::string& directory);
