// The whole road's progress: measured against the real roads over the simulated programmer, and
// its one time-left arithmetic; the road model's bounds, which the station's limits stand on,
// held to the real roads.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "serial/traced_port.h"
#include "services/road_model.h"
#include "services/road_progress.h"
#include "tests/support/sim_press.h"
#include "update/update_procedure.h"

namespace {

// Counts what a press puts on the line (bytes both ways, pauses as the bytes the line could
// have carried meanwhile) and notes that count at every progress report.
class CLineMeter final : public CFrontEnd, public CWireTrace {
public:
    explicit CLineMeter(CSimPress& press) : m_press(press), m_previous(InstallFrontEnd(this)) {}
    ~CLineMeter() override { InstallFrontEnd(m_previous); }

    int MessageBox(const std::string& text, unsigned style) override
    {
        return m_press.MessageBox(text, style);
    }
    void Sleep(unsigned milliseconds) override
    {
        m_lineBytes += milliseconds * 1.92;
        m_pauseMs += milliseconds;
        m_press.Sleep(milliseconds);
    }
    void ReportProgress(const SProgress& progress) override
    {
        reports.push_back(progress);
        measured.push_back(m_lineBytes);
        requestsSent.push_back(m_requests);
        counted.push_back(Counted());
    }
    void OnTransfer(char direction, std::int32_t, const std::uint8_t*, std::int32_t result) override
    {
        m_lineBytes += result > 0 ? result : 0;
        m_requests += direction == '>';
        m_reads += direction == '<';
    }

    // So far, in the road model's terms: requests, reads and pauses.
    SRoadPiece Counted() const { return {{m_lineBytes, double(m_requests)}, m_reads, m_pauseMs}; }

    std::vector<SProgress> reports;
    std::vector<double> measured;      // line bytes at each report
    std::vector<int> requestsSent;     // writes made by each report: each waits for its reply
    std::vector<SRoadPiece> counted;   // all of it at each report

private:
    CSimPress& m_press;
    CFrontEnd* m_previous;
    double m_lineBytes = 0;
    int m_requests = 0;
    double m_reads = 0;
    double m_pauseMs = 0;
};

// One whole press of the road `config`'s programmer takes, as the line saw it.
void MeterRoad(const SSimConfig& config, CLineMeter** meter, std::unique_ptr<CSimPress>* keep,
               std::unique_ptr<CLineMeter>* keepMeter)
{
    *keep = std::make_unique<CSimPress>(config);
    CSimPress& press = **keep;
    *keepMeter = std::make_unique<CLineMeter>(press);
    *meter = keepMeter->get();
    CTracedPort line(press.port, **meter);
    UsableImage();
    press.port.Open("sim");
    ASSERT_TRUE(RunUpdateOn(
        line, [&](bool drop) { return press.port.DropDtr(drop); }, &press));
    ASSERT_FALSE((*meter)->reports.empty());
}

// "1:05 left" in seconds.
int ShownSeconds(const std::string& timeLeft)
{
    int minutes = 0;
    int seconds = 0;
    EXPECT_EQ(std::sscanf(timeLeft.c_str(), "%d:%d left", &minutes, &seconds), 2) << timeLeft;
    return 60 * minutes + seconds;
}

struct SRoad {
    const char* label;
    unsigned firmwareVersion;
    int phases;
};

class WholeRoadProgress : public testing::TestWithParam<SRoad> {};

TEST_P(WholeRoadProgress, MovesWithTheBytesOnTheLineFromZeroToAHundred)
{
    SSimConfig config;
    config.firmwareVersion = GetParam().firmwareVersion;
    CSimPress press(config);
    CLineMeter meter(press);
    CTracedPort line(press.port, meter);
    UsableImage();
    press.port.Open("sim");
    ASSERT_TRUE(RunUpdateOn(
        line, [&](bool drop) { return press.port.DropDtr(drop); }, &press));
    ASSERT_FALSE(meter.reports.empty());

    CRoadProgress progress;
    progress.Start();
    const auto start = CRoadProgress::CClock::now();
    const double first = meter.measured.front();
    const double whole = meter.measured.back() - first;
    int last = -1;
    int phases = 0;
    EPhase phase = meter.reports.front().phase;
    for (std::size_t i = 0; i < meter.reports.size(); ++i) {
        const SRoadBar bar = progress.Report(meter.reports[i], start);
        EXPECT_GE(bar.permille, last) << i;
        // Within half a percent of where the line really is, in every phase.
        EXPECT_LE(std::abs(bar.permille - 1000 * (meter.measured[i] - first) / whole), 2.0)
            << PhaseName(meter.reports[i].phase) << " " << meter.reports[i].done;
        EXPECT_STREQ(bar.phaseName, PhaseName(meter.reports[i].phase));
        if (i == 0 || meter.reports[i].phase != phase)
            ++phases;
        phase = meter.reports[i].phase;
        last = bar.permille;
    }
    EXPECT_EQ(phases, GetParam().phases);
    EXPECT_EQ(last, 1000);
    // The bar never falls back within a press; the next press starts it again.
    EXPECT_EQ(progress.Report(meter.reports.front(), start).permille, 1000);
    progress.Start();
    EXPECT_EQ(progress.Report(meter.reports.front(), start).permille, 0);
}

INSTANTIATE_TEST_SUITE_P(Roads, WholeRoadProgress,
                         testing::Values(SRoad{"Bootloader", 130, 4}, SRoad{"Socket", 120, 5}),
                         [](const testing::TestParamInfo<SRoad>& info) {
                             return info.param.label;
                         });

// Behind a USB adapter every request waits for its reply to be let through, up to the adapter's
// latency timer: here each reply of the real road is held for the whole of it, on a clock that
// otherwise runs at the line's pace. At a quarter and at half of the road the time shown must be
// within a tenth of what is really left, although the road's phases are of every shape: many
// short exchanges, long ones, streams without a single request.
TEST_P(WholeRoadProgress, TimeLeftFollowsTheRoadBehindASlowAdapter)
{
    constexpr double kAdapterLatencyMs = 16;
    std::unique_ptr<CSimPress> press;
    std::unique_ptr<CLineMeter> keep;
    CLineMeter* meter = nullptr;
    SSimConfig config;
    config.firmwareVersion = GetParam().firmwareVersion;
    MeterRoad(config, &meter, &press, &keep);
    if (HasFatalFailure())
        return;

    const auto atMs = [&](std::size_t i) {
        return (meter->measured[i] - meter->measured.front()) / 1.92 +
               kAdapterLatencyMs * (meter->requestsSent[i] - meter->requestsSent.front());
    };
    const double endMs = atMs(meter->reports.size() - 1);
    CRoadProgress progress;
    const auto start = CRoadProgress::CClock::now();
    std::vector<int> checked;
    for (std::size_t i = 0; i < meter->reports.size(); ++i) {
        const SRoadBar bar = progress.Report(
            meter->reports[i],
            start + std::chrono::microseconds(static_cast<std::int64_t>(atMs(i) * 1000)));
        for (const int percent : {25, 50}) {
            if (bar.Percent() < percent || std::count(checked.begin(), checked.end(), percent))
                continue;
            checked.push_back(percent);
            const double leftS = (endMs - atMs(i)) / 1000;
            EXPECT_NEAR(ShownSeconds(bar.timeLeft), leftS, leftS / 10)
                << percent << "% (" << PhaseName(meter->reports[i].phase) << "): " << bar.timeLeft;
        }
    }
    EXPECT_EQ(checked, (std::vector<int>{25, 50}));
}

struct SWayIn {
    const char* label;
    ESimState state;
    unsigned firmwareVersion;
    const SRoadTable* road;
    bool longestWayIn;   // the road's table counts this way in
};

class RoadModel : public testing::TestWithParam<SWayIn> {};

constexpr SRoadPiece operator-(SRoadPiece a, SRoadPiece b)
{
    return {a.work - b.work, a.reads - b.reads, a.pauseMs - b.pauseMs};
}

// A road's process that shows nothing for longer than the model's longest silence, or runs for
// longer than its longer road, is stopped by the station as hung: a road that goes longer
// between two reports, or has more to do, than its table says would be stopped while it works.
// Counted on the real roads at full timeouts (every request waits out the write timeout, every
// read the reply timeout), from the first exchange to the last, over every way in.
TEST_P(RoadModel, BoundsEverySilenceAndTheWholeRoadAtFullTimeouts)
{
    SSimConfig config;
    config.state = GetParam().state;
    config.firmwareVersion = GetParam().firmwareVersion;
    std::unique_ptr<CSimPress> press;
    std::unique_ptr<CLineMeter> keep;
    CLineMeter* meter = nullptr;
    MeterRoad(config, &meter, &press, &keep);
    if (HasFatalFailure())
        return;

    std::vector<SRoadPiece> reports = meter->counted;
    reports.push_back(meter->Counted());
    SRoadPiece before = {};
    double longest = 0;
    for (const SRoadPiece& at : reports) {
        longest = std::max(longest, WorstMs(at - before));
        before = at;
    }
    const SRoadTable& road = *GetParam().road;
    EXPECT_LE(longest, LongestSilenceMs(road));
    EXPECT_LE(LongestSilenceMs(road), kLongestRoadSilenceMs);

    const SRoadPiece whole = meter->Counted();
    const SRoadPiece modelled = WholeRoad(road);
    EXPECT_LE(WorstMs(whole), WorstMs(modelled));
    EXPECT_LE(WorstMs(modelled), kLongestRoadMs);
    if (GetParam().longestWayIn) {
        EXPECT_EQ(whole.work.roundTrips, modelled.work.roundTrips);
        EXPECT_EQ(whole.reads, modelled.reads);
        EXPECT_EQ(whole.pauseMs, modelled.pauseMs);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roads, RoadModel,
    testing::Values(SWayIn{"ChallengeEntry", ESimState::kFirmware, 130, &kBootloaderRoad, true},
                    SWayIn{"PlainEntry", ESimState::kFirmware, 125, &kBootloaderRoad, false},
                    SWayIn{"InBootloader", ESimState::kBootloader, 130, &kBootloaderRoad, false},
                    SWayIn{"Socket", ESimState::kFirmware, 120, &kSocketRoad, true}),
    [](const testing::TestParamInfo<SWayIn>& info) { return info.param.label; });

struct STimeLeft {
    std::int64_t elapsedMs;
    SRoadWork done;
    SRoadWork left;
    const char* expected;
};

class TimeLeft : public testing::TestWithParam<STimeLeft> {};

TEST_P(TimeLeft, IsTheWholeRoadsRestAtItsPaceSoFar)
{
    EXPECT_EQ(TimeLeftText(GetParam().elapsedMs, GetParam().done, GetParam().left),
              GetParam().expected);
}

// Without round trips (or with a line that kept its pace) the rest goes as the bytes went.
constexpr SRoadWork Bytes(double bytes)
{
    return {bytes, 0};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeLeft,
    testing::Values(STimeLeft{999, Bytes(500), Bytes(500), ""},   // too early to know the pace
                    STimeLeft{10000, Bytes(0), Bytes(1000), ""},
                    STimeLeft{10000, Bytes(1000), Bytes(0), ""},
                    STimeLeft{10000, Bytes(500), Bytes(500), "0:10 left"},
                    STimeLeft{10000, Bytes(250), Bytes(750), "0:30 left"},
                    STimeLeft{1000, Bytes(999), Bytes(1), "0:01 left"},   // never "0:00" early
                    STimeLeft{20000, Bytes(250), Bytes(750), "1:00 left"},
                    STimeLeft{65000, Bytes(500), Bytes(500), "1:05 left"},
                    // 1 s of line time done in 20 s: 0.19 s a round trip. Ahead are 2 s of line
                    // time and only 10 round trips, not twice the time so far.
                    STimeLeft{20000, {1920, 100}, {3840, 10}, "0:04 left"},
                    // Faster than the line (a simulator): no time is put on the round trips.
                    STimeLeft{1000, {19200, 100}, {19200, 1000}, "0:01 left"}));

TEST(WholeRoadBar, NamesThePhaseAndTheTimeLeft)
{
    CRoadProgress progress;
    const auto start = CRoadProgress::CClock::now();
    progress.Report({EPhase::kFlashWrite, 0, 504}, start);
    const SRoadBar bar =
        progress.Report({EPhase::kFlashWrite, 252, 504}, start + std::chrono::seconds(20));
    EXPECT_EQ(bar.Percent(), 24);
    EXPECT_EQ(bar.Text(), "program memory write 24%, 1:02 left");
}

}   // namespace
