#include "cli/station/run_station.h"

#include <atomic>
#include <memory>

#include "cli/station/station_view.h"
#include "cli/stop_request.h"
#include "cli/terminal.h"
#include "station/port_watch.h"
#include "station/station.h"

SPortListRoots StationPortRoots()
{
    SPortListRoots roots;
    roots.dev = StationDevRoot();
    return roots;
}

bool IsStation(const SCliOptions& options)
{
    return options.ports.size() > 1 || options.allPorts || options.watch;
}

int RunStation(const SCliOptions& options)
{
    SStationOptions station;
    // Resolved once, before any road: the roads run this very program, and are named after it.
    station.roadProgram = OwnProgramPath();
    station.ports = options.ports;
    station.allPorts = options.allPorts;
    station.watch = options.watch;
    station.reportFile = options.reportFile;
    station.devRoot = StationDevRoot();
    const bool askable = IsTerminal(0);
    switch (options.answer) {
    case EAnswerMode::kYes:
        station.answer = EStationAnswer::kYes;
        break;
    case EAnswerMode::kNo:
        station.answer = EStationAnswer::kNo;
        break;
    default:
        // Nobody to ask: the roads answer No themselves, as one press does.
        station.answer = askable ? EStationAnswer::kAsk : EStationAnswer::kNo;
        break;
    }
    // --no-progress: the events a line each, as when stderr is no terminal.
    CTerminalStationView view(IsTerminal(2) && options.progress,
                              !askable && options.answer == EAnswerMode::kAsk, options.watch);
    // Shared with the thread that passes the stop requests on, which may outlive Run.
    const auto runner = std::make_shared<CStation>(station, &view);
    view.Attach(runner.get());
    static std::atomic<bool> stopped{false};
    CatchStopRequests(&stopped);
    // The first Ctrl-C stops every road at its next exchange; a second ends them at once.
    WakeOnStopRequests([runner](const std::string& how) { runner->StopAll(how); });
    return runner->Run();
}
