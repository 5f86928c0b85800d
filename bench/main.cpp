// korvel-bench: how close the updater comes to the line, side by side with a bare pty and a
// user's own pyserial script, and what its start-up and memory cost. Prints one Markdown
// report on stdout; progress and failed runs go to stderr.

#include <sched.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "bench/exchange_growth.h"
#include "bench/front_end_roads.h"
#include "bench/port_open.h"
#include "bench/programs.h"
#include "bench/pty_floor.h"
#include "bench/road_runs.h"
#include "bench/road_script.h"
#include "bench/settings_read.h"
#include "bench/sim_replay.h"
#include "bench/statistics.h"
#include "bench/stop_latency.h"
#include "bench/window_start.h"
#include "image/firmware_image.h"
#include "settings/settings_file.h"

namespace {

constexpr char kUsage[] =
    "Usage: korvel-bench [--quick | --smoke] [--unpaced-runs N] [--paced-runs N]\n"
    "\n"
    "  (default)         5 unpaced and 3 paced runs of each measure, about 7 minutes\n"
    "  --quick           3 unpaced runs and 1 paced, about 2 minutes\n"
    "  --smoke           1 unpaced run, nothing paced: checks that every measure runs\n"
    "  --unpaced-runs N  runs of each unpaced measure\n"
    "  --paced-runs N    runs of each paced road (0: none)\n";

// The first entry must stay 1: the report divides the figures of the other factors by those at
// index 0.
constexpr int kGrowthFactors[] = {1, 2, 4};
// On a paced line a reply is read in one wake-up after its first byte; and the CPU a paced
// road takes, a tenth of the 0.34 s it took when the port woke for every byte.
constexpr double kMostWakeUpsPerExchange = 2;
constexpr double kMostPacedCpuSeconds = 0.034;
// USB adapters' latency timers: FTDI's default (and Windows' unless changed), and the 1 ms that
// the low-latency mode asks for.
constexpr int kAdapterLatenciesMs[] = {16, 1};

// ParseOptions fills this by position, so the order of the members matters: {3, 1} is 3 unpaced
// and 1 paced run with `smoke` left false.
struct SOptions {
    int unpacedRuns = 5;
    int pacedRuns = 3;
    bool smoke = false;   // the oversized settings file is then 16 MiB, not 2 GiB
};

// 2 << 30 is 2147483648, one more than a 32-bit int can hold, hence the 64-bit operand.
constexpr std::uint64_t kOversizedSettingsBytes = std::uint64_t(2) << 30;
constexpr std::uint64_t kSmokeSettingsBytes = std::uint64_t(16) << 20;

bool ParseCount(const std::string& text, int* count)
{
    try {
        std::size_t used = 0;
        *count = std::stoi(text, &used);
        // stoi stops at the first character that is not part of the number, so "5x" uses 1 of 2
        // characters and is refused. Text without a number, or one out of range, throws and ends
        // in the handler below. Zero passes here; ParseOptions decides whether it is allowed.
        return used == text.size() && *count >= 0;
    } catch (const std::exception&) {
        return false;
    }
}

// Arguments apply from left to right, and --quick and --smoke replace the whole struct. So
// "--quick --paced-runs 2" gives 3 unpaced and 2 paced runs, while "--paced-runs 2 --quick" gives
// 3 and 1. A count option in last place has no value to take, falls through to the final branch
// and is refused.
bool ParseOptions(int argc, char** argv, SOptions* options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--quick") {
            *options = {3, 1};
        } else if (arg == "--smoke") {
            *options = {1, 0, true};
        } else if ((arg == "--unpaced-runs" || arg == "--paced-runs") && i + 1 < argc) {
            if (!ParseCount(argv[++i],
                            arg == "--unpaced-runs" ? &options->unpacedRuns : &options->pacedRuns))
                return false;
        } else {
            return false;
        }
    }
    // At least one unpaced run is required, since most measures take their number of runs from it.
    // Zero paced runs is valid and leaves the paced tables out of the report.
    return options->unpacedRuns > 0;
}

// The figures of one road, one entry per successful run.
struct SRoadFigures {
    // The recorded exchanges that the replays send again, and whose count, line time and pauses
    // the report divides by.
    SRoadScript script;
    // Already per exchange, unlike the two replay vectors below, which hold seconds for a whole
    // road.
    std::vector<double> floorPerExchange;
    std::vector<double> replayUnpaced;   // seconds for all exchanges
    std::vector<double> replayPaced;
    // Launch to exit, with the fixed pauses still in it; PerExchange takes them out when the
    // report is printed.
    std::vector<double> unpacedWall;
    std::vector<double> unpacedLoop;
    std::vector<double> pacedWall;
    std::vector<double> pacedLoop;    // the press alone: first status text to the last
    std::vector<double> unpacedCpu;   // korvel-update's user + system seconds
    std::vector<double> pacedCpu;
    std::vector<double> pacedWakeUpsPerExchange;
    // The same exchanges with only the port's waits (RunWaitingExchanges), beside each paced
    // run: CPU and wake-ups per exchange.
    std::vector<double> waitingCpu;
    std::vector<double> waitingWakeUpsPerExchange;
    // Paced behind a USB adapter, launch to exit, at each of kAdapterLatenciesMs (bootloader
    // road only).
    std::vector<double> adapterWall[std::size(kAdapterLatenciesMs)];
    // ... and how far the time left it showed at each of kTimeLeftShares was from what the road
    // then took: shown / taken - 1.
    std::vector<double> adapterLeftError[std::size(kAdapterLatenciesMs)]
                                        [std::size(kTimeLeftShares)];
    // Filled by unpaced and paced runs alike, so its median is taken over both.
    std::vector<double> peakRssKiB;
    std::vector<double> peerLoop;   // bootloader road only
};

// Holds every figure between measuring and printing. Run calls Prepare, then the Measure methods,
// which append one value per successful run, and last PrintReport, which takes medians. A failed
// run appends nothing, so a vector may be shorter than the number of runs asked for, or empty.
class CBench {
public:
    explicit CBench(SOptions options) : m_options(options), m_programs(BuiltPrograms()) {}

    int Run();

private:
    void Note(const std::string& text) { std::fprintf(stderr, "korvel-bench: %s\n", text.c_str()); }
    void Failed(const std::string& what, const std::string& why)
    {
        // Counted for the exit code; apart from Prepare, the callers go on with the next measure.
        ++m_failures;
        Note(what + " failed: " + why);
    }
    bool Prepare();
    void MeasureUnpaced(SRoadFigures& figures, int run);
    void MeasurePaced(SRoadFigures& figures, int run);
    void MeasureWindow(int run);
    void MeasureGrowth(int factor, int run);
    void MeasureSettingsFiles();
    void MeasureStopLatency();
    void MeasurePortOpens();
    void MeasurePressCosts();
    void PrintReport() const;
    void PrintFrontEnds() const;

    SOptions m_options;
    SPrograms m_programs;
    std::filesystem::path m_directory;
    std::string m_imagePath;
    SRoadFigures m_roads[2];
    std::vector<double> m_windowFirstPaint;
    std::vector<double> m_windowPeakKiB;
    // The paced bootloader road through the window and the page, beside korvel-update's.
    std::vector<double> m_windowPressPaced;
    // Kept as whole runs rather than as separate vectors, because the report compares the station
    // with the single press of the same run.
    std::vector<SPageRun> m_pageRuns;
    std::vector<double> m_growth[std::size(kGrowthFactors)];
    // Reading the settings file: a small one, then each oversized shape and a symbolic link into
    // /proc that reads on without end, all three refused.
    struct SSettingsFigures {
        const char* what;
        std::vector<double> seconds;
        std::vector<double> peakKiB;
    };
    // The order is tied to `shapes` in MeasureSettingsFiles. The first entry is the baseline whose
    // memory the report subtracts, and the last is the symbolic link.
    SSettingsFigures m_settings[4] = {{"of one key line", {}, {}},
                                      {"one line", {}, {}},
                                      {"14-byte lines", {}, {}},
                                      {"linked to /proc/self/pagemap", {}, {}}};
    std::vector<double> m_stopLatency;   // a first Ctrl-C during a reply that never comes
    // korvel-update's CPU besides a road: --version, and a press refused after two exchanges.
    std::vector<double> m_versionCpu;
    std::vector<double> m_refusedCpu;
    std::vector<SPortOpenRun> m_portOpens;
    int m_failures = 0;
};

// Makes the scratch directory, writes the image into it and records both roads. The later measures
// replay these scripts and divide by their exchange counts, so a failure here ends the program
// before anything is measured.
bool CBench::Prepare()
{
    // mkdtemp replaces the six X in place, so it needs this writable string and leaves the final
    // path in it.
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        Failed("setting up", "cannot create a temporary directory");
        return false;
    }
    m_directory = pattern;
    // The peer sends the same firmware as korvel-update, so it gets the image as a file.
    m_imagePath = (m_directory / "image.bin").string();
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the peer is given its path.
    std::ofstream(m_imagePath, std::ios::binary)
        .write(reinterpret_cast<const char*>(UsableImage()), kImageSize);

    // m_roads holds the bootloader road's figures first, then the socket road's.
    const ERoad roads[] = {ERoad::kBootloader, ERoad::kSocket};
    for (std::size_t i = 0; i < std::size(roads); ++i) {
        const ERoad road = roads[i];
        SRoadFigures& figures = m_roads[i];
        figures.script = RecordRoad(road);
        if (!figures.script.completed) {
            Failed(std::string(RoadName(road)) + " road against the model", "it did not complete");
            return false;
        }
    }
    return true;
}

// Takes one sample each of the floor, the bare replay, korvel-update and, on the bootloader road,
// the pyserial peer. They run one after another, so that they do not compete for the processor,
// and a failure in one does not keep the next from running.
void CBench::MeasureUnpaced(SRoadFigures& figures, int run)
{
    const std::string road = RoadName(figures.script.road);
    const std::string what = road + " road, run " + std::to_string(run + 1);
    std::string error;
    const double floor = FloorSecondsPerExchange(figures.script, &error);
    if (floor < 0)
        Failed("floor, " + what, error);
    else
        figures.floorPerExchange.push_back(floor);
    // Seconds for the whole script; the report divides by the number of exchanges.
    const double replay = ReplaySeconds(m_programs, figures.script, false, &error);
    if (replay < 0)
        Failed("bare replay to korvel-sim, " + what, error);
    else
        figures.replayUnpaced.push_back(replay);

    const SRoadRun tool = RunUpdateRoad(m_programs, figures.script.road, false);
    if (!tool.ok) {
        Failed("korvel-update unpaced, " + what, tool.failure);
    } else {
        figures.unpacedWall.push_back(tool.wallSeconds);
        figures.unpacedLoop.push_back(tool.loopSeconds);
        figures.unpacedCpu.push_back(tool.cpuSeconds);
        // An integer count of KiB, converted because the medians work on doubles.
        figures.peakRssKiB.push_back(static_cast<double>(tool.peakRssKiB));
    }

    if (figures.script.road != ERoad::kBootloader)
        return;
    const SRoadRun peer = RunPeerRoad(m_programs, m_imagePath);
    if (!peer.ok)
        Failed("pyserial peer, " + what, peer.failure);
    else
        figures.peerLoop.push_back(peer.loopSeconds);
}

// Runs what needs a paced line side by side: korvel-update on this thread, the two replays, the
// window, the page and the two adapter runs in threads of their own. The round therefore takes
// about as long as its slowest member, not the sum. The window, page and adapter tasks do real
// work on the bootloader road alone; on the socket road they return an empty result at once.
void CBench::MeasurePaced(SRoadFigures& figures, int run)
{
    const std::string what = std::string(RoadName(figures.script.road)) + " road, run " +
                             std::to_string(run + 1) + " of " + std::to_string(m_options.pacedRuns);
    // The longest of the runs side by side: behind the slowest adapter, when it takes part.
    const bool adapters = figures.script.road == ERoad::kBootloader;
    // Each exchange is held up once by the adapter's timer, so 1000 exchanges at 16 ms add 16 s.
    // This takes the first entry of kAdapterLatenciesMs for the slowest one. It feeds the progress
    // note and nothing else.
    const double heldSeconds =
        adapters ? kAdapterLatenciesMs[0] / 1000.0 * double(figures.script.exchanges.size()) : 0;
    const int lineSeconds = static_cast<int>(figures.script.LineSeconds() + heldSeconds);
    Note("paced " + what + " (about " + std::to_string(lineSeconds + 4) + " s)");
    // The replay runs beside korvel-update, each on a simulator of its own: a paced line is
    // idle nearly all the time, and whatever the machine does meanwhile touches both alike,
    // so the difference between them is korvel-update's own.
    std::string error;
    // `error` belongs to the replay's thread until replayRun.get() has returned, so it must not be
    // read or written here before that. For the same reason the waiting replay below has a string
    // of its own.
    auto replayRun = std::async(std::launch::async, [&] {
        return ReplaySeconds(m_programs, figures.script, true, &error);
    });
    std::string waitingError;
    auto waitingRun = std::async(std::launch::async, [&] {
        return WaitingReplay(m_programs, figures.script, &waitingError);
    });
    // The other front ends take the same road in the same run, each on a simulator of its own.
    const bool frontEnds = figures.script.road == ERoad::kBootloader;
    // These lambdas refer to locals of this method. That holds because the destructor of a future
    // from std::async waits for its task, so the method cannot return while one of them is still
    // running.
    auto windowRun = std::async(std::launch::async, [&] {
        return frontEnds && !m_programs.windowPress.empty()
                   ? RunWindowRoad(m_programs, m_directory.string())
                   : SRoadRun{};
    });
    auto pageRun = std::async(std::launch::async, [&] {
        return frontEnds ? RunPageRoad(m_programs, figures.script, m_directory.string())
                         : SPageRun{};
    });
    // And korvel-update behind USB adapters, with and without their low-latency mode.
    std::future<SRoadRun> adapterRuns[std::size(kAdapterLatenciesMs)];
    // `i` is captured by value: the loop will have moved on by the time the thread reads it.
    for (std::size_t i = 0; i < std::size(kAdapterLatenciesMs); ++i)
        adapterRuns[i] = std::async(std::launch::async, [&, i] {
            return frontEnds ? RunUpdateRoad(m_programs, figures.script.road, true,
                                             kAdapterLatenciesMs[i])
                             : SRoadRun{};
        });
    // Runs on this thread while the others are under way; their results are collected afterwards.
    const SRoadRun tool = RunUpdateRoad(m_programs, figures.script.road, true);
    if (!tool.ok) {
        Failed("korvel-update paced, " + what, tool.failure);
    } else {
        figures.pacedWall.push_back(tool.wallSeconds);
        figures.pacedLoop.push_back(tool.loopSeconds);
        figures.pacedCpu.push_back(tool.cpuSeconds);
        // The count covers the whole process, start and exit included, spread over the exchanges
        // of the road.
        figures.pacedWakeUpsPerExchange.push_back(double(tool.wakeUps) /
                                                  double(figures.script.exchanges.size()));
        figures.peakRssKiB.push_back(static_cast<double>(tool.peakRssKiB));
    }
    // A build without the window program is not a failure, so it is told apart from a press that
    // went wrong.
    const SRoadRun window = windowRun.get();
    if (window.ok)
        m_windowPressPaced.push_back(window.loopSeconds);
    else if (frontEnds && !m_programs.windowPress.empty())
        Failed("window paced, " + what, window.failure);
    // A page that fails is noted but not counted in m_failures, so a page that was not built does
    // not change the exit code.
    const SPageRun page = pageRun.get();
    if (page.ok)
        m_pageRuns.push_back(page);
    else if (frontEnds)
        Note("page paced, " + what + ": " + page.failure);
    for (std::size_t i = 0; i < std::size(kAdapterLatenciesMs); ++i) {
        const SRoadRun adapter = adapterRuns[i].get();
        if (adapter.ok) {
            figures.adapterWall[i].push_back(adapter.wallSeconds);
            // A negative shown time gives no sample, and a taken time of zero would divide by
            // zero. Otherwise 11 s shown against 10 s taken gives +0.1, which the report prints as
            // +10.0%.
            for (std::size_t share = 0; share < std::size(kTimeLeftShares); ++share)
                if (adapter.shownLeftSeconds[share] >= 0 && adapter.takenSeconds[share] > 0)
                    figures.adapterLeftError[i][share].push_back(
                        adapter.shownLeftSeconds[share] / adapter.takenSeconds[share] - 1);
        } else if (frontEnds)
            Failed("korvel-update paced behind a " + std::to_string(kAdapterLatenciesMs[i]) +
                       " ms adapter, " + what,
                   adapter.failure);
    }
    // get() has to come before `error` is used: it waits for the thread that may still be writing
    // the string.
    const double replay = replayRun.get();
    if (replay < 0)
        Failed("bare replay to korvel-sim --pace, " + what, error);
    else
        figures.replayPaced.push_back(replay);
    const SWaitingRun waiting = waitingRun.get();
    // A negative time marks a replay that broke off; its CPU time and wake-ups would cover part of
    // a road and are dropped with it.
    if (waiting.seconds < 0) {
        Failed("replay with the port's waits to korvel-sim --pace, " + what, waitingError);
    } else {
        figures.waitingCpu.push_back(waiting.cpuSeconds);
        figures.waitingWakeUpsPerExchange.push_back(double(waiting.wakeUps) /
                                                    double(figures.script.exchanges.size()));
    }
}

void CBench::MeasureWindow(int run)
{
    // Without a window in the build this is silent, and the report leaves out the window's rows.
    if (m_programs.window.empty())
        return;
    const SWindowStart start = MeasureWindowStart(m_programs, m_directory.string());
    if (!start.ok) {
        Failed("window start-up, run " + std::to_string(run + 1), start.failure);
        return;
    }
    m_windowFirstPaint.push_back(start.firstPaintSeconds);
    m_windowPeakKiB.push_back(static_cast<double>(start.peakRssKiB));
}

// The first argument is an index into kGrowthFactors, not the factor that the declaration in the
// class names: index 2 stands for 4x, while passing 4 would read past the array.
void CBench::MeasureGrowth(int factorIndex, int run)
{
    const int factor = kGrowthFactors[factorIndex];
    std::string error;
    const double perExchange = GrowthSecondsPerExchange(m_programs, factor, &error);
    if (perExchange < 0)
        Failed("cost growth at " + std::to_string(factor) + "x, run " + std::to_string(run + 1),
               error);
    else
        m_growth[factorIndex].push_back(perExchange);
}

// The oversized files are written once (2 GiB each takes seconds) and read once per run.
// Every file but the first is larger than any settings file: the figure is how soon the read
// refuses it.
void CBench::MeasureSettingsFiles()
{
    // One path serves all four cases in turn, under the name kSettingsFileName.
    const std::string path = (m_directory / kSettingsFileName).string();
    const std::uint64_t bytes = m_options.smoke ? kSmokeSettingsBytes : kOversizedSettingsBytes;
    // One shape for each entry of m_settings. The last is a placeholder, because that entry is a
    // link and nothing is written for it.
    const ESettingsShape shapes[] = {ESettingsShape::kShortLines, ESettingsShape::kOneLine,
                                     ESettingsShape::kShortLines, ESettingsShape::kShortLines};
    for (std::size_t i = 0; i < std::size(m_settings); ++i) {
        SSettingsFigures& figures = m_settings[i];
        const std::string what = std::string("settings file ") + figures.what;
        Note("reading the " + what);
        std::string error;
        // Clears the previous case: create_symlink fails if the name exists. It also means that no
        // more than one oversized file takes up disk space at a time.
        std::filesystem::remove(path);
        if (i + 1 == std::size(m_settings)) {
            std::filesystem::create_symlink("/proc/self/pagemap", path);
        } else if (!WriteOversizedSettings(path, shapes[i], i == 0 ? 0 : bytes, &error)) {
            Failed("writing the " + what, error);
            // Without its file there is nothing to read, so the runs of this case are skipped and
            // its row reads "failed".
            continue;
        }
        for (int run = 0; run < m_options.unpacedRuns; ++run) {
            // The flag is true for the three cases that are to be refused and false for the small
            // file.
            const SSettingsReadRun read = MeasureSettingsRead(path, i > 0);
            if (!read.ok) {
                Failed("reading the " + what, read.failure);
                continue;
            }
            figures.seconds.push_back(read.seconds);
            figures.peakKiB.push_back(static_cast<double>(read.peakRssKiB));
        }
    }
    // Here the path is the link into /proc; remove takes away the link itself, not what it points
    // to.
    std::filesystem::remove(path);
}

// Takes a single sample, so Run calls it once per unpaced run, whereas the two methods after it
// loop over the runs themselves.
void CBench::MeasureStopLatency()
{
    Note("a first Ctrl-C while a reply is due");
    const SStopLatencyRun run = MeasureStopDuringSilentReply(m_programs.update, m_programs.sim);
    if (!run.ok)
        Failed("the stop during a silent reply", run.failure);
    else
        m_stopLatency.push_back(run.seconds);
}

void CBench::MeasurePortOpens()
{
    // Rounds within one sample; the number of samples is the number of unpaced runs.
    constexpr int kRounds = 20;
    Note("opening a port");
    for (int run = 0; run < m_options.unpacedRuns; ++run) {
        const SPortOpenRun opens = MeasurePortOpen(kRounds);
        if (!opens.ok)
            Failed("opening a port", opens.failure);
        else
            m_portOpens.push_back(opens);
    }
}

// Two costs a press has besides its road. The refused press also serves in the paced table, where
// its median is taken off the CPU time of a paced road.
void CBench::MeasurePressCosts()
{
    Note("korvel-update's start, and a press refused after two exchanges");
    for (int run = 0; run < m_options.unpacedRuns; ++run) {
        const SRoadRun version = RunUpdateVersion(m_programs);
        if (!version.ok)
            Failed("korvel-update --version", version.failure);
        else
            m_versionCpu.push_back(version.cpuSeconds);
        const SRoadRun refused = RunUpdateRefused(m_programs);
        if (!refused.ok)
            Failed("a press against a programmer with no updates left", refused.failure);
        else
            m_refusedCpu.push_back(refused.cpuSeconds);
    }
}

// Goes round by round, taking one sample of each unpaced measure per round, so a spell of load on
// the machine spreads over the measures instead of falling on one. The paced rounds come after
// that, then the settings files, the stop, the port and the press costs. The report is printed
// even when some runs failed.
int CBench::Run()
{
    if (!Prepare())
        return 1;
    for (int run = 0; run < m_options.unpacedRuns; ++run) {
        Note("unpaced run " + std::to_string(run + 1) + " of " +
             std::to_string(m_options.unpacedRuns));
        for (SRoadFigures& figures : m_roads)
            MeasureUnpaced(figures, run);
        MeasureWindow(run);
        for (std::size_t factor = 0; factor < std::size(kGrowthFactors); ++factor)
            MeasureGrowth(static_cast<int>(factor), run);
    }
    for (int run = 0; run < m_options.pacedRuns; ++run)
        for (SRoadFigures& figures : m_roads)
            MeasurePaced(figures, run);
    MeasureSettingsFiles();
    for (int run = 0; run < m_options.unpacedRuns; ++run)
        MeasureStopLatency();
    MeasurePortOpens();
    MeasurePressCosts();
    PrintReport();
    // The image, the settings folders and the page's replay script all live in this directory and
    // are no longer needed once the report is out.
    std::filesystem::remove_all(m_directory);
    // A failed run gives exit code 1. A missed target does not: verdicts show up in the report
    // alone.
    return m_failures == 0 ? 0 : 1;
}

// ---- The report

std::string Format(const char* format, double value)
{
    // `format` must hold exactly one conversion for a double, and a percent sign to be printed has
    // to be doubled. Results are cut at 63 characters.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Puts the commas in from the right, so positions further left stay valid. For 1234567 the first
// goes in at 4, giving 1234,567, the next at 1, giving 1,234,567. Stopping at 0 keeps 123456 from
// getting a leading comma.
std::string Thousands(std::uint64_t value)
{
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

// A figure from its runs, or "failed" when none succeeded.
std::string Figure(const std::vector<double>& runs, const std::function<std::string(double)>& show)
{
    // The empty case is caught before Median is asked for a middle value that does not exist.
    return runs.empty() ? "failed" : show(Median(runs));
}

std::string Micros(double seconds)
{
    return Format("%.1f µs", seconds * 1e6);
}
std::string Seconds(double seconds)
{
    return Format("%.3f s", seconds);
}
// Takes KiB, the unit of the peak memory figures: 2048 becomes "2.0 MiB".
std::string MiB(double kiB)
{
    return Format("%.1f MiB", kiB / 1024);
}
std::string Ratio(double ratio)
{
    return Format("%.2fx", ratio);
}

// The tool's own time per exchange: wall (or loop) time with the fixed pauses taken out.
double PerExchange(const SRoadScript& script, double seconds)
{
    // For example, 10 s with 500 ms of pauses over 1000 exchanges is 9.5 ms each. The script must
    // have at least one exchange.
    return (seconds - script.pausesMs / 1000.0) / static_cast<double>(script.exchanges.size());
}

std::string Verdict(bool met)
{
    return met ? "met" : "**missed**";
}

std::string Today()
{
    // The date follows the local time zone of the machine.
    const std::time_t now = std::time(nullptr);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d", std::localtime(&now));
    return text;
}

// As nproc counts them: the cores this process may run on.
int Cores()
{
    cpu_set_t set;
    // Returns 0 when the affinity cannot be read.
    return ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

// Takes the first "model name" line, so a machine with several processors is described by the
// first one listed. The 2 skips the colon and the space after it. Where no such line exists, the
// fallback text is used.
std::string Processor()
{
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);)
        if (line.rfind("model name", 0) == 0)
            return line.substr(line.find(':') + 2);
    return "unknown processor";
}

// Prints one line of the four-column table. The cells go through %s, so percent signs inside them
// are printed as they are.
void Row(const std::string& what, const std::string& bootloader, const std::string& socket,
         const std::string& target = "")
{
    std::printf("| %s | %s | %s | %s |\n", what.c_str(), bootloader.c_str(), socket.c_str(),
                target.c_str());
}

// Prints the main table and then the smaller ones, working from the stored vectors without
// measuring anything. Most rows go through `both`, which calls one cell function for each road.
// The number at the start of a row's label is part of its text and plays no role in the code.
void CBench::PrintReport() const
{
    const SRoadFigures& boot = m_roads[0];
    const SRoadFigures& sock = m_roads[1];
    // The two cells are arguments of one call, so which is computed first is not fixed. A cell
    // that updates shared state must give the same outcome either way, as the verdict flags below
    // do by and-ing.
    const auto both =
        [&](const std::string& what, const std::function<std::string(const SRoadFigures&)>& cell,
            const std::string& target = "") { Row(what, cell(boot), cell(sock), target); };

    std::printf(
        "Measured %s on %d cores (%s), each figure the median of %d unpaced and %d paced runs.\n\n",
        Today().c_str(), Cores(), Processor().c_str(), m_options.unpacedRuns, m_options.pacedRuns);
    std::printf("| Measure | Bootloader road | Socket road | Target |\n|---|---:|---:|---|\n");
    both("Exchanges", [](const SRoadFigures& f) { return Thousands(f.script.exchanges.size()); });
    both("Bytes on the line, both ways",
         [](const SRoadFigures& f) { return Thousands(f.script.LineBytes()); });
    both("Line time at 19200 baud",
         [](const SRoadFigures& f) { return Seconds(f.script.LineSeconds()); });
    both("Fixed pauses", [](const SRoadFigures& f) { return Seconds(f.script.pausesMs / 1000.0); });
    both("1. Floor: bare pty echo, per exchange",
         [](const SRoadFigures& f) { return Figure(f.floorPerExchange, Micros); });
    both("1. Bare replay of the requests to korvel-sim, per exchange", [](const SRoadFigures& f) {
        // Divided directly and not through PerExchange, because no fixed pauses are deducted from
        // a bare replay.
        return Figure(f.replayUnpaced,
                      [&](double s) { return Micros(s / f.script.exchanges.size()); });
    });
    both("2. korvel-update unpaced: launch to exit",
         [](const SRoadFigures& f) { return Figure(f.unpacedWall, Seconds); });
    both("2. per exchange, pauses taken out", [](const SRoadFigures& f) {
        return Figure(f.unpacedWall, [&](double s) { return Micros(PerExchange(f.script, s)); });
    });
    // The verdict gets a row of its own: the target text passed to `both` would be built before
    // the cells run, when the flag still holds its starting value. The same pattern returns for
    // the other flags below.
    bool floorMet = true;
    both("2. ratio to the floor", [&](const SRoadFigures& f) {
        if (f.unpacedWall.empty() || f.floorPerExchange.empty())
            return std::string("failed");
        // With 60 µs per exchange against a floor of 40 µs the ratio is 1.50x, which is still
        // within the limit.
        const double ratio =
            PerExchange(f.script, Median(f.unpacedWall)) / Median(f.floorPerExchange);
        floorMet = floorMet && ratio <= 1.5;
        return Ratio(ratio);
    });
    Row("", "", "", "≤ 1.5x: " + Verdict(floorMet));
    both("2. korvel-update unpaced: CPU, user + system",
         [](const SRoadFigures& f) { return Figure(f.unpacedCpu, Seconds); });
    both("2. korvel-update's own part: per exchange beyond the replay", [](const SRoadFigures& f) {
        if (f.unpacedWall.empty() || f.replayUnpaced.empty())
            return std::string("failed");
        // Both sides are per exchange here: the tool's with its pauses taken out, the replay's as
        // its total divided by the count.
        return Micros(PerExchange(f.script, Median(f.unpacedWall)) -
                      Median(f.replayUnpaced) / f.script.exchanges.size());
    });
    // With no paced runs asked for, these rows are left out altogether instead of reading
    // "failed".
    if (m_options.pacedRuns > 0) {
        both("3. korvel-update paced: launch to exit",
             [](const SRoadFigures& f) { return Figure(f.pacedWall, Seconds); });
        bool lineMet = true;
        both("3. ratio to line time + pauses", [&](const SRoadFigures& f) {
            if (f.pacedWall.empty())
                return std::string("failed");
            // What the road needs at the very least: its bytes at line speed plus the fixed
            // pauses. The paced ratios of korvel-update are taken against this sum.
            const double bound = f.script.LineSeconds() + f.script.pausesMs / 1000.0;
            const double ratio = Median(f.pacedWall) / bound;
            lineMet = lineMet && ratio <= 1.01;
            // A median of 100.8 s on a bound of 100 s prints as "1.0080 (+0.80%)".
            return Format("%.4f", ratio) + Format(" (%+.2f%%)", (ratio - 1) * 100);
        });
        Row("", "", "", "≤ 1.01: " + Verdict(lineMet));
        // A lock-step road is idle on the line nearly all the time: what korvel-update costs the
        // machine meanwhile is how often it wakes, and what it does when it does.
        bool wakeUpsMet = true;
        both("3. korvel-update paced: wake-ups per exchange", [&](const SRoadFigures& f) {
            // The flag is changed inside the function given to Figure, so it is touched when there
            // is a median to judge and not otherwise.
            return Figure(f.pacedWakeUpsPerExchange, [&](double perExchange) {
                wakeUpsMet = wakeUpsMet && perExchange <= kMostWakeUpsPerExchange;
                return Format("%.2f", perExchange);
            });
        });
        Row("", "", "", Format("≤ %.0f: ", kMostWakeUpsPerExchange) + Verdict(wakeUpsMet));
        bool cpuMet = true;
        both("3. korvel-update paced: CPU, user + system", [&](const SRoadFigures& f) {
            return Figure(f.pacedCpu, [&](double seconds) {
                cpuMet = cpuMet && seconds <= kMostPacedCpuSeconds;
                return Seconds(seconds);
            });
        });
        Row("", "", "", Format("≤ %.3f s: ", kMostPacedCpuSeconds) + Verdict(cpuMet));
        // Where that CPU goes: the same exchanges with nothing but the port's waits, and what
        // a press costs before and after its road.
        both("3. bare replay to korvel-sim --pace with only the port's waits: wake-ups per "
             "exchange",
             [](const SRoadFigures& f) {
                 return Figure(f.waitingWakeUpsPerExchange,
                               [](double perExchange) { return Format("%.2f", perExchange); });
             });
        both("3. bare replay with only the port's waits: CPU, user + system",
             [](const SRoadFigures& f) { return Figure(f.waitingCpu, Seconds); });
        both("3. korvel-update paced: CPU beyond that replay and a refused press",
             [&](const SRoadFigures& f) {
                 // Three medians go into the difference, so all three vectors must have entries.
                 if (f.pacedCpu.empty() || f.waitingCpu.empty() || m_refusedCpu.empty())
                     return std::string("failed");
                 // With 0.030 s for the road, 0.012 s for the waits and 0.008 s for a refused
                 // press, 0.010 s is left. Being a difference of medians from separate runs, it
                 // can come out slightly negative.
                 return Seconds(Median(f.pacedCpu) - Median(f.waitingCpu) - Median(m_refusedCpu));
             });
        // What an adapter's latency timer costs: every reply of a lock-step road waits for it.
        for (std::size_t i = 0; i < std::size(kAdapterLatenciesMs); ++i) {
            // These rows read from `boot` alone, since MeasurePaced runs the adapters on that road
            // and no other; the socket column gets a dash.
            const int ms = kAdapterLatenciesMs[i];
            const std::vector<double>& wall = boot.adapterWall[i];
            const double bound = boot.script.LineSeconds() + boot.script.pausesMs / 1000.0;
            // The test against 2 just picks the label, telling the 16 ms entry from the 1 ms one.
            // A new latency in kAdapterLatenciesMs would get one of these two texts, so check that
            // it fits.
            Row("3. behind a USB adapter at " + std::to_string(ms) + " ms (" +
                    (ms > 2 ? "no low-latency mode, Windows' default" : "low-latency mode") +
                    "): launch to exit, ratio to line time + pauses",
                Figure(wall,
                       [&](double s) {
                           return Seconds(s) + Format(", %.4f", s / bound) +
                                  Format(" (%+.2f%%)", (s / bound - 1) * 100);
                       }),
                "—");
            // Medians of 120 s behind the adapter and 104 s on the pty, over 1000 exchanges, give
            // 16.00 ms. Both vectors must have entries for that.
            Row("3. behind a USB adapter at " + std::to_string(ms) +
                    " ms: added per exchange, beside the pty",
                wall.empty() || boot.pacedWall.empty()
                    ? "failed"
                    : Format("%.2f ms", (Median(wall) - Median(boot.pacedWall)) * 1000 /
                                            static_cast<double>(boot.script.exchanges.size())),
                "—");
            // One row for each share of the road at which the displayed time left was sampled,
            // given as the signed error: a plus means that more time was shown than the road then
            // took.
            for (std::size_t share = 0; share < std::size(kTimeLeftShares); ++share)
                Row("3. behind a USB adapter at " + std::to_string(ms) +
                        " ms: time left shown at " + std::to_string(kTimeLeftShares[share]) +
                        " %, against what the road then took",
                    Figure(boot.adapterLeftError[i][share],
                           [](double error) { return Format("%+.1f%%", error * 100); }),
                    "—", "within ±10%");
        }
        // Set against line time alone, without the pauses, because the replay sends its requests
        // without them.
        both("3. bare replay to korvel-sim --pace: ratio to line time", [](const SRoadFigures& f) {
            return Figure(f.replayPaced,
                          [&](double s) { return Format("%.4f", s / f.script.LineSeconds()); });
        });
        both("3. korvel-update's own part: beyond the replay, of line time + pauses",
             [](const SRoadFigures& f) {
                 if (f.pacedWall.empty() || f.replayPaced.empty())
                     return std::string("failed");
                 const double bound = f.script.LineSeconds() + f.script.pausesMs / 1000.0;
                 // Pauses and replay are both taken off the wall time. What remains is shown as a
                 // share of the bound: 0.5 s on 100 s is +0.50%.
                 const double own =
                     Median(f.pacedWall) - f.script.pausesMs / 1000.0 - Median(f.replayPaced);
                 return Format("%+.2f%%", own / bound * 100);
             });
    }
    both("4. korvel-update, per exchange inside the press", [](const SRoadFigures& f) {
        // The loop time instead of the wall time, which leaves the program's start and exit out of
        // the figure.
        return Figure(f.unpacedLoop, [&](double s) { return Micros(PerExchange(f.script, s)); });
    });
    Row("4. pyserial peer, per exchange inside its loop",
        Figure(boot.peerLoop, [&](double s) { return Micros(PerExchange(boot.script, s)); }), "—");
    // Above 1 the peer takes longer per exchange than korvel-update; both sides are loop times
    // with the pauses taken out.
    Row("4. ratio of the peer to korvel-update",
        boot.peerLoop.empty() || boot.unpacedLoop.empty()
            ? "failed"
            : Ratio(PerExchange(boot.script, Median(boot.peerLoop)) /
                    PerExchange(boot.script, Median(boot.unpacedLoop))),
        "—");
    both("5. korvel-update peak memory, whole road",
         [](const SRoadFigures& f) { return Figure(f.peakRssKiB, MiB); });

    // The front ends are measured in the paced rounds alone, so without those their table would
    // have no figures.
    if (m_options.pacedRuns > 0)
        PrintFrontEnds();

    std::printf("\n| Start-up and cost growth | |\n|---|---:|\n");
    if (!m_programs.window.empty()) {
        std::printf("| 5. Window: launch to first paint (offscreen) | %s |\n",
                    Figure(m_windowFirstPaint, [](double s) {
                        return Format("%.1f ms", s * 1e3);
                    }).c_str());
        std::printf("| 5. Window: peak memory when shown | %s |\n",
                    Figure(m_windowPeakKiB, MiB).c_str());
    }
    for (std::size_t i = 0; i < std::size(kGrowthFactors); ++i) {
        std::string cell = Figure(m_growth[i], Micros);
        // Compares with the 1x figure: 55 µs at 4x against 50 µs at 1x adds "(1.10x)". The 1x row
        // itself gets no ratio, nor does a row when either side has no runs.
        if (i > 0 && !m_growth[i].empty() && !m_growth[0].empty())
            cell += " (" + Ratio(Median(m_growth[i]) / Median(m_growth[0])) + ")";
        std::printf("| 6. Flash write and verify %dx in a row, per exchange | %s |\n",
                    kGrowthFactors[i], cell.c_str());
    }

    // Must be the same choice as in MeasureSettingsFiles, or the label would give a size that was
    // not read. The division turns it into "2048 MiB", or "16 MiB" in a smoke run.
    const std::uint64_t bytes = m_options.smoke ? kSmokeSettingsBytes : kOversizedSettingsBytes;
    const std::string size = Format("%.0f MiB", static_cast<double>(bytes) / (1 << 20));
    std::printf("\n| Reading the settings file | time | peak memory |\n|---|---:|---:|\n");
    for (std::size_t i = 0; i < std::size(m_settings); ++i) {
        const SSettingsFigures& figures = m_settings[i];
        std::string time = Figure(figures.seconds, [](double s) { return Format("%.3f s", s); });
        // Added when there are refused reads to show; with none, the cell just says "failed".
        if (i > 0 && !figures.seconds.empty())
            time += " (refused)";
        std::string peak = Figure(figures.peakKiB, MiB);
        // The growth over reading the small file, in MiB: the medians are in KiB, hence the
        // division by 1024.
        if (i > 0 && !figures.peakKiB.empty() && !m_settings[0].peakKiB.empty())
            peak += Format(" (%+.1f MiB)",
                           (Median(figures.peakKiB) - Median(m_settings[0].peakKiB)) / 1024);
        // The first and last cases are not files of `bytes` size, so their labels go without it.
        const std::string what =
            i == 0 || i + 1 == std::size(m_settings) ? figures.what : size + ", " + figures.what;
        std::printf("| 7. Settings file %s | %s | %s |\n", what.c_str(), time.c_str(),
                    peak.c_str());
    }
    std::printf("\n| What a press costs besides its road | CPU, user + system |\n|---|---:|\n");
    std::printf("| 5. korvel-update --version: the program's start and its image | %s |\n",
                Figure(m_versionCpu, Seconds).c_str());
    std::printf("| 5. A press refused after two exchanges (start, the port's open and checks, one "
                "pause) | %s |\n",
                Figure(m_refusedCpu, Seconds).c_str());

    std::printf("\n| Stopping | |\n|---|---:|\n");
    std::printf("| 8. A first Ctrl-C while a reply is due that never comes: to the exit | %s |\n",
                Figure(m_stopLatency, [](double s) { return Format("%.1f ms", s * 1e3); }).c_str());

    std::vector<double> openClose, openers;
    for (const SPortOpenRun& run : m_portOpens) {
        openClose.push_back(run.openCloseMs);
        openers.push_back(run.openersMs);
    }
    const auto ms = [](double value) { return Format("%.2f ms", value); };
    // The process and descriptor counts come from the last successful run and describe the
    // surroundings of the figures; they are not medians. The temporary strings live until printf
    // has returned, so their c_str() pointers are valid for the call.
    std::printf("\n| Opening a port, beside %s processes and %s descriptors | time |\n|---|---:|\n",
                m_portOpens.empty() ? "?" : std::to_string(m_portOpens.back().processes).c_str(),
                m_portOpens.empty() ? "?" : std::to_string(m_portOpens.back().descriptors).c_str());
    std::printf("| 9. Open and close with the console and terminal checks | %s |\n",
                Figure(openClose, ms).c_str());
    std::printf("| 9. The other-openers search, once a press | %s |\n",
                Figure(openers, ms).c_str());
}

// Every front end on the same paced bootloader road, timed from the press to its end: the
// line is the bound, so what each adds shows as its ratio to line time + pauses.
void CBench::PrintFrontEnds() const
{
    const SRoadScript& script = m_roads[0].script;
    // The same bound as in the main table, for the bootloader road at index 0.
    const double bound = script.LineSeconds() + script.pausesMs / 1000.0;
    // Median first, then the ratio: 102 s on a bound of 100 s prints as "1.0200 (+2.00%)".
    const auto ratio = [&](const std::vector<double>& runs) {
        return runs.empty() ? std::string("failed")
                            : Format("%.4f", Median(runs) / bound) +
                                  Format(" (%+.2f%%)", (Median(runs) / bound - 1) * 100);
    };
    std::vector<double> pagePress, pageReady, pageGzip, pageBytes, pageLine, pageReplay,
        pageStation, pageStationRatio, pageStationTask;
    // Splits the runs into one vector per figure for Median. Each pass appends to all of them, so
    // they have the same length, and testing one for emptiness answers for the others.
    for (const SPageRun& run : m_pageRuns) {
        pagePress.push_back(run.pressSeconds);
        pageStation.push_back(run.stationSeconds);
        // Formed within each run, before any median is taken.
        pageStationRatio.push_back(run.stationSeconds / run.pressSeconds);
        pageStationTask.push_back(run.stationLongestTaskMs);
        pageReplay.push_back(run.replaySeconds);
        pageReady.push_back(run.readyMs);
        pageGzip.push_back(run.gzipBytes);
        pageBytes.push_back(run.transferBytes);
        pageLine.push_back(run.lineBytes);
    }
    std::printf("\n| Front ends, paced bootloader road, the press to its end | Time | Ratio to "
                "line time + pauses (%s) | Target |\n|---|---:|---:|---|\n",
                Seconds(bound).c_str());
    std::printf("| 7. korvel-update (first status text to the last) | %s | %s | |\n",
                Figure(m_roads[0].pacedLoop, Seconds).c_str(), ratio(m_roads[0].pacedLoop).c_str());
    if (!m_programs.windowPress.empty())
        std::printf(
            "| 7. Qt window (a click, offscreen, until it takes input again) | %s | %s | |\n",
            Figure(m_windowPressPaced, Seconds).c_str(), ratio(m_windowPressPaced).c_str());
    // With no page runs this is false, but the row then prints "not measured" in place of a
    // verdict.
    const bool pageMet = !pagePress.empty() && Median(pagePress) / bound <= 1.02;
    std::printf("| 7. Web page (headless Chromium, a click until the press ends) | %s | %s | ≤ "
                "1.02: %s |\n",
                Figure(pagePress, Seconds).c_str(), ratio(pagePress).c_str(),
                pagePress.empty() ? "not measured (scripts/web --build)"
                                  : Verdict(pageMet).c_str());
    // Like the other bare replay, this one is set against line time without the pauses.
    std::printf("| 7. Bare replay through the page's bridge (stand-in, WebSocket, korvel-sim "
                "--pace) | %s | %s to line time | |\n",
                Figure(pageReplay, Seconds).c_str(),
                pageReplay.empty()
                    ? "not measured"
                    : Format("%.4f", Median(pageReplay) / script.LineSeconds()).c_str());
    if (!pagePress.empty()) {
        // pageReplay has entries whenever pagePress has, because the loop above fills both. The
        // subtraction leaves the time the page adds beyond its pauses and its bridge.
        const double own = Median(pagePress) - script.pausesMs / 1000.0 - Median(pageReplay);
        std::printf("| 7. Web page's own part: beyond the bridge's replay, of line time + pauses | "
                    "%s | %+.2f%% | |\n",
                    Seconds(own).c_str(), own / bound * 100);
    }
    // The road's own byte count stands in the label, so that any traffic on the bridge beyond it
    // can be seen at once.
    std::printf("| 7. Web page: bytes over its bridge, both ways (the road's: %s) | %s | | |\n",
                Thousands(script.LineBytes()).c_str(),
                Figure(pageLine, [](double b) {
                    return Thousands(static_cast<std::uint64_t>(b));
                }).c_str());
    // The gzip size comes first and the raw size follows in brackets, both divided by 1024 into
    // KiB.
    std::printf(
        "| 8. Web page: transfer size, html + js + wasm + css, gzip (raw) | %s (%s) | | |\n",
        Figure(pageGzip, [](double b) { return Format("%.1f KiB", b / 1024); }).c_str(),
        Figure(pageBytes, [](double b) { return Format("%.1f KiB", b / 1024); }).c_str());
    std::printf("| 8. Web page: navigation start to ready (loopback) | %s | | |\n",
                Figure(pageReady, [](double ms) { return Format("%.1f ms", ms); }).c_str());
    // Each run's station beside the same run's one road, so that a loaded moment weighs on both.
    const bool stationMet = !pageStationRatio.empty() && Median(pageStationRatio) <= 1.03;
    // The time is the median of the station times and the ratio the median of the per-run ratios,
    // so dividing the printed times need not give the printed ratio exactly.
    std::printf("| 8. Web page's station: %d paced bootloader roads at once, Update all until "
                "every row ends | %s | %s to the page's one road | ≤ 1.03: %s |\n",
                kPageStationRoads, Figure(pageStation, Seconds).c_str(),
                pageStationRatio.empty() ? "not measured"
                                         : Format("%.4f", Median(pageStationRatio)).c_str(),
                pageStationRatio.empty() ? "not measured" : Verdict(stationMet).c_str());
    // "0.0 ms" means that no task passed the 50 ms threshold, not that the page did nothing.
    std::printf("| 8. Web page's station: its longest task meanwhile (Chromium counts those over "
                "50 ms) | %s | | |\n",
                Figure(pageStationTask, [](double ms) { return Format("%.1f ms", ms); }).c_str());
}

}   // namespace

// Exit codes: 2 for arguments that cannot be used, with the usage text on stderr; 1 when the
// set-up or a counted measure failed; 0 otherwise.
int main(int argc, char** argv)
{
    SOptions options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return CBench(options).Run();
}
