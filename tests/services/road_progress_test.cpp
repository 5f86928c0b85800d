// The whole road's progress: measured against the real roads over the simulated programmer, and
// its one time-left arithmetic.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "serial/traced_port.h"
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
        m_press.Sleep(milliseconds);
    }
    void ReportProgress(const SProgress& progress) override
    {
        reports.push_back(progress);
        measured.push_back(m_lineBytes);
    }
    void OnTransfer(char, std::int32_t, const std::uint8_t*, std::int32_t result) override
    {
        m_lineBytes += result > 0 ? result : 0;
    }

    std::vector<SProgress> reports;
    std::vector<double> measured;   // line bytes at each report

private:
    CSimPress& m_press;
    CFrontEnd* m_previous;
    double m_lineBytes = 0;
};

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
    ASSERT_TRUE(RunUpdateOn(line, [&](bool drop) { return press.port.DropDtr(drop); }, &press));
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
                         testing::Values(SRoad {"Bootloader", 130, 4}, SRoad {"Socket", 120, 5}),
                         [](const testing::TestParamInfo<SRoad>& info) { return info.param.label; });

struct STimeLeft {
    std::int64_t elapsedMs;
    int permille;
    const char* expected;
};

class TimeLeft : public testing::TestWithParam<STimeLeft> {};

TEST_P(TimeLeft, IsTheWholeRoadsRestAtItsPaceSoFar)
{
    EXPECT_EQ(TimeLeftText(GetParam().elapsedMs, GetParam().permille), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeLeft,
    testing::Values(STimeLeft {999, 500, ""},              // too early to know the pace
                    STimeLeft {10000, 0, ""}, STimeLeft {10000, 1000, ""},
                    STimeLeft {10000, 500, "0:10 left"},
                    STimeLeft {10000, 250, "0:30 left"},
                    STimeLeft {1000, 999, "0:01 left"},    // rounded up: never "0:00" early
                    STimeLeft {20000, 250, "1:00 left"},
                    STimeLeft {65000, 500, "1:05 left"}));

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

} // namespace
