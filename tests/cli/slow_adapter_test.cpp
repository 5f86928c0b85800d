// korvel-update's time left on a slow USB adapter, as a user at a terminal reads it: korvel-sim
// paced at 19200 baud and holding every reply as an adapter without its low-latency mode does
// (16 ms), so that the road takes far longer than its bytes say. What the progress line shows at
// a quarter and at half of the road must be within a tenth of what the road then really takes.
// A whole paced road: about a minute.

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "tests/cli/terminal_program.h"
#include "tests/support/cli_run.h"
#include "tests/support/scratch_folder.h"

namespace {

using CClock = std::chrono::steady_clock;

// The seconds left that the first progress line at `percent` showed.
int ShownSecondsLeftAt(const std::string& screen, int percent)
{
    const std::regex drawn(R"(\] +)" + std::to_string(percent) + R"(% .*? (\d+):(\d\d) left)");
    std::smatch match;
    if (!std::regex_search(screen, match, drawn))
        return -1;
    return 60 * std::stoi(match[1]) + std::stoi(match[2]);
}

}   // namespace

TEST(SlowUsbAdapter, TimeLeftAtAQuarterAndAtHalfIsWhatTheRoadThenTakes)
{
    CScratchFolder dir;
    const std::string link = dir.Path() + "/korvel";
    CSimProgram sim({"--pace", "--usb-latency", "16", "--link", link, "-q"});
    ASSERT_TRUE(sim.Ready()) << sim.Output();

    CTerminalProgram press(BuiltProgram("cli/korvel-update"), {"--port", link, "--yes"});
    // The moment each share is first drawn; the lines after it are drawn at the same pace.
    CClock::time_point reached[2];
    const int shares[2] = {25, 50};
    for (int i = 0; i < 2; ++i) {
        char drawn[16];   // "]  25% ", as the bar is drawn
        std::snprintf(drawn, sizeof drawn, "] %3d%% ", shares[i]);
        ASSERT_TRUE(press.WaitForText(drawn, 120000)) << press.Screen().substr(0, 400);
        reached[i] = CClock::now();
    }
    ASSERT_EQ(press.Wait(), 0) << press.Screen().substr(0, 400);
    const auto end = CClock::now();

    for (int i = 0; i < 2; ++i) {
        const double takenS = std::chrono::duration<double>(end - reached[i]).count();
        const int shown = ShownSecondsLeftAt(press.Screen(), shares[i]);
        EXPECT_NEAR(shown, takenS, takenS / 10)
            << shares[i] << "%: shown " << shown << " s left, the road took " << takenS << " s";
    }
}
