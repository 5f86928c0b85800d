#pragma once
// The same paced road through each front end a user may press: korvel-update (bench/road_runs),
// the Qt window through a click, offscreen, and the web page in headless Chromium, its serial
// port a stand-in bridged to korvel-sim --pace. Each is timed from the press to its end.

#include <string>

#include "bench/programs.h"
#include "bench/road_runs.h"
#include "bench/road_script.h"

// One press of the window on the paced bootloader road; `directory` is a scratch folder for its
// settings file. The loop time is the click until the window takes input again.
SRoadRun RunWindowRoad(const SPrograms& programs, const std::string& directory);

struct SPageRun {
    bool ok = false;
    std::string failure;
    double pressSeconds = 0;    // the click until the press has ended
    double readyMs = 0;         // navigation start until the page takes a press
    double transferBytes = 0;   // html, js, wasm and css as served
    double gzipBytes = 0;       // the same, each gzipped as a web server would
    double lineBytes = 0;       // what crossed the bridge, both ways
    double replaySeconds = 0;   // the road's requests replayed bare through the same bridge
    // kPageStationRoads such roads at once in the station view, each on a simulator and bridge
    // of its own: Update all until every row has ended
    double stationSeconds = 0;
    double stationLongestTaskMs = 0;   // the page's longest task meanwhile (0: none over 50 ms)
};

constexpr int kPageStationRoads = 8;

// One press of the page on the paced bootloader road, and beside it a bare replay of `script`'s
// requests through the page's serial stand-in and bridge; then kPageStationRoads of them at once
// in the station view. `directory` is a scratch folder.
SPageRun RunPageRoad(const SPrograms& programs, const SRoadScript& script,
                     const std::string& directory);
