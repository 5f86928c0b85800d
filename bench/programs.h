#pragma once
// The programs the benchmarks run, as the build placed them.

#include <string>

struct SPrograms {
    std::string update;          // korvel-update
    std::string sim;             // korvel-sim
    std::string window;          // firmware_updater; empty when the build has no window
    std::string python;          // the interpreter a user's own script would run under
    std::string peer;            // bench/peer_bootloader.py
    std::string windowPress;     // korvel-bench-window: one click on the window; empty without one
    std::string windowStation;   // korvel-bench-window-station: the station window; empty without
    std::string node;            // Node.js, for the page's harness
    std::string pageScript;      // bench/page/page_road.js
    std::string pageSite;        // the page's static files (scripts/web --build)
};

// Where this build put them.
SPrograms BuiltPrograms();
