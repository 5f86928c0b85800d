#include "bench/station_runs.h"

#include <sched.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "bench/child_process.h"
#include "bench/sim_process.h"

namespace {

constexpr auto kSampleInterval = std::chrono::milliseconds(20);
// 64 unpaced roads take well under a minute; a station still running after this has hung.
constexpr auto kStationTimeout = std::chrono::minutes(30);

long StatusKiB(pid_t pid, const char* key)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(file, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

// The children of every thread of `pid`: a window's station starts its roads from a thread of
// its own, and the kernel lists a child under the thread that started it.
std::vector<pid_t> Children(pid_t pid)
{
    std::vector<pid_t> children;
    std::error_code error;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream file(task.path() / "children");
        pid_t child = 0;
        while (file >> child)
            children.push_back(child);
    }
    return children;
}

}   // namespace

SStationRun RunStationRoads(const SPrograms& programs, int roads, bool paced, bool window,
                            int cores)
{
    SStationRun run;
    // The simulators' ptys as adapters in a device folder of the run's own, and the station
    // started on all of them as --all takes them: a station of one is a station too, so the
    // ratio to it is the cost of the company alone.
    char devRoot[] = "/tmp/korvel-bench-dev-XXXXXX";
    if (!::mkdtemp(devRoot)) {
        run.failure = std::strerror(errno);
        return run;
    }
    const std::string byId = std::string(devRoot) + "/serial/by-id";
    std::filesystem::create_directories(byId);
    struct SRemove {
        std::string path;
        ~SRemove() { std::filesystem::remove_all(path); }
    } removeDevRoot{devRoot};
    std::vector<std::unique_ptr<CSimProcess>> sims;
    for (int i = 0; i < roads; ++i) {
        sims.push_back(std::make_unique<CSimProcess>());
        std::string error;
        if (!sims.back()->Start(programs.sim, SimArguments(ERoad::kBootloader, paced), &error)) {
            run.failure = error;
            return run;
        }
        std::filesystem::create_symlink(sims.back()->SlavePath(),
                                        byId + "/usb-KORVEL_sim-" + std::to_string(i) + "-if00");
    }
    CChildProcess station;
    const std::vector<std::string> argv =
        window ? std::vector<std::string>{programs.windowStation, programs.update}
               : std::vector<std::string>{programs.update, "--all", "--yes"};
    // A child starts on the CPUs its parent thread may use: this thread's, for the moment of
    // the start.
    cpu_set_t before;
    const bool pinned = cores > 0 && ::sched_getaffinity(0, sizeof before, &before) == 0;
    if (pinned) {
        cpu_set_t only;
        CPU_ZERO(&only);
        for (int cpu = 0; cpu < cores; ++cpu)
            CPU_SET(cpu, &only);
        if (::sched_setaffinity(0, sizeof only, &only) != 0) {
            run.failure = std::string("cannot keep the station to ") + std::to_string(cores) +
                          " CPUs: " + std::strerror(errno);
            return run;
        }
    }
    const bool started = station.Start(
        argv, {std::string("KORVEL_DEV_ROOT=") + devRoot, "QT_QPA_PLATFORM=offscreen"}, "",
        &run.failure);
    if (pinned)
        (void)::sched_setaffinity(0, sizeof before, &before);
    if (!started)
        return run;

    // The station's memory is read while it runs: the kernel keeps no peak of a whole tree.
    const pid_t pid = station.Pid();
    std::atomic<bool> ended{false};
    std::thread sampler([&] {
        while (!ended.load()) {
            run.stationPeakKiB = std::max(run.stationPeakKiB, StatusKiB(pid, "VmHWM:"));
            long tree = StatusKiB(pid, "VmRSS:");
            for (const pid_t child : Children(pid))
                tree += StatusKiB(child, "VmRSS:");
            run.treePeakKiB = std::max(run.treePeakKiB, tree);
            std::this_thread::sleep_for(kSampleInterval);
        }
    });
    const SChildExit exit = station.Wait(kStationTimeout);
    ended = true;
    sampler.join();
    run.wallSeconds = exit.seconds;
    run.stationCpuSeconds = exit.ownCpuSeconds;
    // The reaped station's figures hold its road processes' (it waited for each of them).
    run.roadsCpuSeconds = exit.cpuSeconds - exit.ownCpuSeconds;
    run.roadPeakKiB = exit.peakRssKiB;

    const std::string kCompleted = "Upgrade completed!";
    for (const STimedTextLine& line : station.TextLines()) {
        const std::string& text = line.text;
        if (text.size() < kCompleted.size() ||
            text.compare(text.size() - kCompleted.size(), kCompleted.size(), kCompleted) != 0)
            continue;
        // A summary row ("PORT  bootloader  0:38  Upgrade completed!"), not an event line
        // ("PORT: Upgrade completed!").
        const std::size_t portEnd = text.find_first_of(": ");
        if (portEnd < text.size() - kCompleted.size() && text[portEnd] == ' ')
            ++run.completed;
    }
    run.ok = exit.exited && exit.exitCode == 0 && run.completed == roads;
    if (!run.ok)
        run.failure = "exit " + std::to_string(exit.exitCode) + ", " +
                      std::to_string(run.completed) + " of " + std::to_string(roads) +
                      " completed" + Transcript(station, std::size_t(roads) + 4);
    return run;
}
