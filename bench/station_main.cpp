// korvel-bench-station: korvel-update as a station, N bootloader roads at once, each against a
// korvel-sim of its own: paced at 19200 baud (1, 4, 16 at once, and 64 on two CPUs) and unpaced
// (64 at once). Prints one Markdown report on stdout; progress goes to stderr.
// With --window, the same paced roads through the station window too (offscreen), its own CPU
// and memory beside korvel-update's station's.
//   korvel-bench-station [--runs N] [--smoke] [--window]

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/programs.h"
#include "bench/station_runs.h"
#include "bench/statistics.h"

namespace {

constexpr int kPacedStations[] = {1, 4, 16};
constexpr int kUnpacedRoads = 64;
constexpr int kPinnedRoads = 64;
constexpr int kPinnedCores = 2;
// A tenth of the 0.40 s a paced road took here when the port woke for every byte.
constexpr double kMostPinnedRoadCpuSeconds = 0.040;

struct SFigures {
    std::vector<double> wall, roadCpu, stationCpu, stationKiB, processKiB, treeKiB;
    int fewestCompleted = -1;

    void Add(const SStationRun& run, int roads)
    {
        fewestCompleted =
            fewestCompleted < 0 ? run.completed : std::min(fewestCompleted, run.completed);
        wall.push_back(run.wallSeconds);
        roadCpu.push_back(run.roadsCpuSeconds / roads);
        stationCpu.push_back(run.stationCpuSeconds);
        stationKiB.push_back(double(run.stationPeakKiB));
        processKiB.push_back(double(run.roadPeakKiB));
        treeKiB.push_back(double(run.treePeakKiB));
    }
};

std::string MiB(double kib)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", kib / 1024);
    return text;
}

// False when a run failed. With `cores`, a run in which some roads failed still counts its
// figures: that roads fail when the CPUs are few is a figure too.
bool Measure(const SPrograms& programs, int roads, bool paced, int runs, SFigures* figures,
             bool window = false, int cores = 0)
{
    bool ok = true;
    for (int run = 0; run < runs; ++run) {
        std::fprintf(stderr, "korvel-bench-station: %d %s roads at once%s, run %d of %d\n", roads,
                     paced ? "paced" : "unpaced", window ? " in the window" : "", run + 1, runs);
        const SStationRun result = RunStationRoads(programs, roads, paced, window, cores);
        if (!result.ok) {
            std::fprintf(stderr, "korvel-bench-station: %d roads: %s\n", roads,
                         result.failure.c_str());
            ok = false;
            if (cores == 0 || result.completed == 0)
                return false;
        }
        figures->Add(result, roads);
    }
    return ok;
}

// The paced roads at once, through korvel-update's station or the station window.
bool PacedTable(const SPrograms& programs, int runs, bool smoke, bool window, double* oneRoadWall)
{
    bool ok = true;
    std::printf(
        "| Paced bootloader roads at once%s | Wall time | Ratio to one road's | CPU a road | "
        "%s own CPU | %s peak memory | All processes' peak memory | Target "
        "|\n|---:|---:|---:|---:|---:|---:|---:|---|\n",
        window ? ", station window" : "", window ? "Window's" : "Station's",
        window ? "Window's" : "Station's");
    double oneRoad = 0;
    for (const int roads : kPacedStations) {
        if ((smoke && roads > 1) || (window && roads == 4))
            continue;
        SFigures figures;
        if (!Measure(programs, roads, !smoke, runs, &figures, window)) {
            ok = false;
            continue;
        }
        const double wall = Median(figures.wall);
        if (roads == 1)
            oneRoad = wall;
        const double ratio = oneRoad > 0 ? wall / oneRoad : 0;
        const std::string target =
            roads == 16 ? (ratio <= 1.02 ? "≤ 1.02: met" : "≤ 1.02: **missed**") : "";
        std::printf("| %d | %.3f s | %.4f | %.3f s | %.3f s | %s | %s | %s |\n", roads, wall, ratio,
                    Median(figures.roadCpu), Median(figures.stationCpu),
                    MiB(Median(figures.stationKiB)).c_str(), MiB(Median(figures.treeKiB)).c_str(),
                    target.c_str());
        std::fflush(stdout);
    }
    if (oneRoadWall)
        *oneRoadWall = oneRoad;
    return ok;
}

}   // namespace

int main(int argc, char** argv)
{
    int runs = 3;
    bool smoke = false;
    bool window = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (arg == "--window") {
            window = true;
        } else if (arg == "--smoke") {
            smoke = true;
            runs = 1;
        } else {
            std::fprintf(stderr, "Usage: korvel-bench-station [--runs N] [--smoke] [--window]\n");
            return 2;
        }
    }
    const SPrograms programs = BuiltPrograms();
    bool ok = true;
    if (window && programs.windowStation.empty()) {
        std::fprintf(stderr, "korvel-bench-station: this build has no window\n");
        return 2;
    }
    double oneRoad = 0;
    ok = PacedTable(programs, runs, smoke, false, &oneRoad);
    // A tray of programmers on a small machine: what the roads' waiting costs shows where the
    // CPUs are few.
    if (!smoke) {
        SFigures figures;
        ok = Measure(programs, kPinnedRoads, true, runs, &figures, false, kPinnedCores) && ok;
        if (!figures.wall.empty()) {
            std::printf("\n| Paced bootloader roads at once, on CPUs 0 and 1 | Completed, in "
                        "every run | Wall time | Ratio to one road's | CPU a road | Station's own "
                        "CPU | Target |\n|---:|---:|---:|---:|---:|---:|---|\n");
            const double cpu = Median(figures.roadCpu);
            std::printf("| %d | %d | %.3f s | %.4f | %.3f s | %.3f s | CPU a road ≤ %.3f s: %s |\n",
                        kPinnedRoads, figures.fewestCompleted, Median(figures.wall),
                        oneRoad > 0 ? Median(figures.wall) / oneRoad : 0, cpu,
                        Median(figures.stationCpu), kMostPinnedRoadCpuSeconds,
                        cpu <= kMostPinnedRoadCpuSeconds ? "met" : "**missed**");
            std::fflush(stdout);
        }
    }
    if (window) {
        std::printf("\n");
        ok = PacedTable(programs, runs, smoke, true, nullptr) && ok;
    }
    const int unpaced = smoke ? 4 : kUnpacedRoads;
    SFigures figures;
    if (Measure(programs, unpaced, false, runs, &figures)) {
        std::printf("\n| Unpaced bootloader roads at once | All completed | Wall time | CPU a road "
                    "| Station's own CPU | Station's peak memory | Largest process | All "
                    "processes' peak memory |\n|---:|---|---:|---:|---:|---:|---:|---:|\n");
        std::printf("| %d | yes | %.3f s | %.3f s | %.3f s | %s | %s | %s |\n", unpaced,
                    Median(figures.wall), Median(figures.roadCpu), Median(figures.stationCpu),
                    MiB(Median(figures.stationKiB)).c_str(),
                    MiB(Median(figures.processKiB)).c_str(), MiB(Median(figures.treeKiB)).c_str());
    } else {
        ok = false;
    }
    return ok ? 0 : 1;
}
