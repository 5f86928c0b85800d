/*
 * Runs the window's press program and the page's script as child processes on the bootloader road
 * and turns what they print into run records. Both report in lines of a name and a value, which
 * Figures gathers into a map and Number looks up. A run is ok when the child exited by itself with
 * code 0 and the figures that show completion are there. Otherwise `failure` holds the reason,
 * with the transcript if the child was started.
 */
#include "bench/front_end_roads.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "bench/child_process.h"
#include "bench/sim_process.h"
#include "station/json_writer.h"

namespace {

// Past this limit CChildProcess::Wait kills the child, and the run then counts as failed because
// `exited` is false.
constexpr std::chrono::seconds kRoadTimeout(240);

// The "name value" lines a program printed.
std::map<std::string, std::string> Figures(const CChildProcess& process)
{
    std::map<std::string, std::string> figures;
    for (const STimedTextLine& line : process.TextLines()) {
        std::istringstream fields(line.text);
        std::string name, value;
        // A line with fewer than two words is passed over, words after the second are ignored, and
        // a repeated name keeps its last value.
        if (fields >> name >> value)
            figures[name] = value;
    }
    return figures;
}

// The exchanges as page_road.js reads them: [[request as hex, reply bytes], ...].
void WriteReplayScript(const SRoadScript& script, const std::string& file)
{
    CJsonWriter json;
    json.BeginArray();
    for (const SExchange& exchange : script.exchanges) {
        std::string hex;
        for (const std::uint8_t byte : exchange.request) {
            static const char kHex[] = "0123456789abcdef";
            // High half first: 0xa5 becomes "a5".
            hex += {kHex[byte >> 4], kHex[byte & 15]};
        }
        json.BeginArray().String(hex).Number(exchange.replyBytes).EndArray();
    }
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the page's script is started.
    std::ofstream(file, std::ios::binary) << json.EndArray().Text();
}

double Number(const std::map<std::string, std::string>& figures, const std::string& name)
{
    const auto found = figures.find(name);
    // -1 stands for a figure that was not printed, which fails the `> 0` and `== 1` tests of both
    // roads. stod throws on a value that does not begin with a number.
    return found == figures.end() ? -1 : std::stod(found->second);
}

}   // namespace

SRoadRun RunWindowRoad(const SPrograms& programs, const std::string& directory)
{
    SRoadRun run;
    if (programs.windowPress.empty()) {
        run.failure = "this build has no window";
        return run;
    }
    CSimProcess sim;
    if (!sim.Start(programs.sim, SimArguments(ERoad::kBootloader, true), &run.failure))
        return run;
    const std::string folder = directory + "/window-press";
    std::filesystem::create_directories(folder);
    // Written before the window starts, with that folder as its working directory; the port is the
    // simulator's pty, known once sim.Start has succeeded.
    std::ofstream(folder + "/firmware_updater.ini", std::ios::binary)
        << "COM_PORT=" << sim.SlavePath();
    CChildProcess window;
    if (!window.Start({programs.windowPress}, {"QT_QPA_PLATFORM=offscreen"}, folder, &run.failure))
        return run;
    const SChildExit exit = window.Wait(kRoadTimeout);
    const auto figures = Figures(window);
    run.wallSeconds = exit.seconds;
    run.loopSeconds = Number(figures, "press");
    run.peakRssKiB = exit.peakRssKiB;
    run.ok = exit.exited && exit.exitCode == 0 && run.loopSeconds > 0 &&
             Number(figures, "upgraded") == 1;
    if (!run.ok)
        run.failure = "the window's press did not complete" + Transcript(window);
    return run;
}

SPageRun RunPageRoad(const SPrograms& programs, const SRoadScript& script,
                     const std::string& directory)
{
    SPageRun run;
    // Checked up front, so that a page that was not built gives a plain reason instead of a failed
    // child.
    if (programs.pageSite.empty() || !std::filesystem::exists(programs.pageSite + "/index.html")) {
        run.failure = "the page is not built (scripts/web --build)";
        return run;
    }
    const std::string replay = directory + "/page-replay.json";
    WriteReplayScript(script, replay);
    CChildProcess page;
    if (!page.Start({programs.node, programs.pageScript, "--site", programs.pageSite, "--simulator",
                     programs.sim, "--replay", replay, "--firmware-version",
                     std::to_string(FirmwareVersionFor(ERoad::kBootloader)), "--station-roads",
                     std::to_string(kPageStationRoads)},
                    {}, "", &run.failure))
        return run;
    const SChildExit exit = page.Wait(kRoadTimeout);
    const auto figures = Figures(page);
    run.pressSeconds = Number(figures, "press-seconds");
    run.readyMs = Number(figures, "ready-ms");
    run.transferBytes = Number(figures, "transfer-bytes");
    run.gzipBytes = Number(figures, "transfer-gzip-bytes");
    run.lineBytes = Number(figures, "line-bytes");
    run.replaySeconds = Number(figures, "replay-seconds");
    run.stationSeconds = Number(figures, "station-seconds");
    run.stationLongestTaskMs = Number(figures, "station-longest-task-ms");
    // The other figures are not tested, so one that was not printed stays at -1 in a run that is
    // ok.
    run.ok = exit.exited && exit.exitCode == 0 && Number(figures, "upgraded") == 1 &&
             run.replaySeconds > 0 && Number(figures, "station-completed") == kPageStationRoads;
    if (!run.ok)
        run.failure = "the page's press did not complete" + Transcript(page);
    return run;
}
