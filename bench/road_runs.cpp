#include "bench/road_runs.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench/child_process.h"
#include "bench/sim_process.h"
#include "cli/cli_options.h"
#include "image/firmware_image.h"
#include "station/road_event.h"

namespace {

constexpr std::chrono::seconds kRoadTimeout(180);
constexpr char kPressStarts[] = "Connecting....";
constexpr char kNoUpdatesLeft[] = "Device could not be updated any more! Max update num reached!";

// The status text that ends a completed press.
const char* CompletionText(ERoad road)
{
    return road == ERoad::kBootloader ? "Upgrade completed!" : "Current operation";
}

const STimedTextLine* FindLine(const CChildProcess& process, const std::string& text)
{
    for (const STimedTextLine& line : process.TextLines())
        if (line.text == text)
            return &line;
    return nullptr;
}

// Runs `argv` to its end; ok when it exited with `exitCode`.
SRoadRun RunAgainst(const std::vector<std::string>& argv, CChildProcess& process, int exitCode = 0)
{
    SRoadRun run;
    if (!process.Start(argv, {}, "", &run.failure))
        return run;
    const SChildExit exit = process.Wait(kRoadTimeout);
    run.wallSeconds = exit.seconds;
    run.peakRssKiB = exit.peakRssKiB;
    // A single press starts no process of its own, so the figure with descendants is its own,
    // and it is counted to the microsecond rather than in clock ticks.
    run.cpuSeconds = exit.cpuSeconds;
    run.wakeUps = exit.wakeUps;
    run.ok = exit.exited && exit.exitCode == exitCode;
    if (!run.ok)
        run.failure = argv[0] +
                      (exit.exited ? " exited with " + std::to_string(exit.exitCode)
                                   : std::string(" did not finish")) +
                      Transcript(process);
    return run;
}

// The seconds of the day of a record's time ("2026-12-25T16:48:03.125Z"); -1 when it is none.
double SecondsOfDay(const std::string& time)
{
    int hours = 0, minutes = 0;
    double seconds = 0;
    const std::size_t t = time.find('T');
    if (t == std::string::npos ||
        std::sscanf(time.c_str() + t + 1, "%d:%d:%lfZ", &hours, &minutes, &seconds) != 3)
        return -1;
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

// "1:05 left" in seconds; -1 for anything else.
double LeftSeconds(const std::string& left)
{
    int minutes = 0, seconds = 0;
    return std::sscanf(left.c_str(), "%d:%d left", &minutes, &seconds) == 2
               ? minutes * 60.0 + seconds
               : -1;
}

// From a press's record: the time left it showed at each of kTimeLeftShares, and what the road
// took from there to its end.
void ReadTimeLeft(const std::string& reportPath, SRoadRun& run)
{
    std::ifstream report(reportPath);
    double at[2] = {-1, -1};
    double end = -1;
    for (std::string line; std::getline(report, line);) {
        const std::optional<SRoadEvent> event = ParseRoadEvent(line);
        if (!event)
            continue;
        if (event->kind == ERoadEventKind::kEnd)
            end = SecondsOfDay(event->time);
        if (event->kind != ERoadEventKind::kProgress)
            continue;
        for (std::size_t i = 0; i < std::size(kTimeLeftShares); ++i)
            if (at[i] < 0 && event->percent >= kTimeLeftShares[i] && !event->left.empty()) {
                at[i] = SecondsOfDay(event->time);
                run.shownLeftSeconds[i] = LeftSeconds(event->left);
            }
    }
    for (std::size_t i = 0; i < std::size(kTimeLeftShares); ++i)
        if (at[i] >= 0 && end >= 0)
            run.takenSeconds[i] = end >= at[i] ? end - at[i] : end + 86400 - at[i];
}

}   // namespace

SRoadRun RunUpdateRoad(const SPrograms& programs, ERoad road, bool paced, int usbLatencyMs)
{
    CSimProcess sim;
    SRoadRun run;
    if (!sim.Start(programs.sim, SimArguments(road, paced, usbLatencyMs), &run.failure))
        return run;
    CChildProcess process;
    std::vector<std::string> argv{programs.update, "--port", sim.SlavePath(), "--yes",
                                  "--no-progress"};
    // Behind an adapter the press keeps its record, whose times say how good its time left was.
    const std::string reportPath =
        (std::filesystem::temp_directory_path() / ("korvel-bench-" + std::to_string(::getpid()) +
                                                   "-" + std::to_string(usbLatencyMs) + ".jsonl"))
            .string();
    if (usbLatencyMs > 0) {
        std::filesystem::remove(reportPath);
        argv.insert(argv.end(), {"--report", reportPath});
    }
    run = RunAgainst(argv, process);
    if (usbLatencyMs > 0) {
        ReadTimeLeft(reportPath, run);
        std::filesystem::remove(reportPath);
    }
    if (!run.ok)
        return run;
    const STimedTextLine* first = FindLine(process, kPressStarts);
    const STimedTextLine* last = FindLine(process, CompletionText(road));
    if (!first || !last) {
        run.ok = false;
        run.failure = "korvel-update did not report a completed press" + Transcript(process);
        return run;
    }
    run.loopSeconds = last->seconds - first->seconds;
    return run;
}

SRoadRun RunUpdateVersion(const SPrograms& programs)
{
    CChildProcess process;
    return RunAgainst({programs.update, "--version"}, process);
}

SRoadRun RunUpdateRefused(const SPrograms& programs)
{
    CSimProcess sim;
    SRoadRun run;
    std::vector<std::string> arguments = SimArguments(ERoad::kBootloader, false);
    arguments.insert(arguments.end(), {"--state", "exhausted"});
    if (!sim.Start(programs.sim, arguments, &run.failure))
        return run;
    CChildProcess process;
    run = RunAgainst({programs.update, "--port", sim.SlavePath(), "--yes", "--no-progress"},
                     process, kExitNotCompleted);
    if (run.ok && !FindLine(process, kNoUpdatesLeft)) {
        run.ok = false;
        run.failure =
            "korvel-update did not say the programmer has no updates left" + Transcript(process);
    }
    return run;
}

SRoadRun RunPeerRoad(const SPrograms& programs, const std::string& imagePath)
{
    CSimProcess sim;
    SRoadRun run;
    if (!sim.Start(programs.sim, SimArguments(ERoad::kBootloader, false), &run.failure))
        return run;
    CChildProcess process;
    run = RunAgainst({programs.python, programs.peer, "--port", sim.SlavePath(), "--image",
                      imagePath, "--response-key", std::to_string(BootloaderResponseKey())},
                     process);
    if (!run.ok)
        return run;
    // "loop 1.345678 s": the peer's own clock around its exchanges, pauses included.
    for (const STimedTextLine& line : process.TextLines())
        if (std::sscanf(line.text.c_str(), "loop %lf s", &run.loopSeconds) == 1)
            return run;
    run.ok = false;
    run.failure = "the peer did not report its loop time" + Transcript(process);
    return run;
}
