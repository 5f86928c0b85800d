// korvel-update's time left on a slow USB adapter, as a user at a terminal reads it: korvel-sim
// paced at 19200 baud and holding every reply as an adapter without its low-latency mode does
// (16 ms), so that the road takes far longer than its bytes say. The progress line shows a time
// left at a quarter and at half of the road, and the road completes. How close that figure comes
// to what the road then takes depends on the machine keeping pace: the bench measures it, and
// the road model's tests check the estimate on the real road's exchanges in virtual time.
// A whole paced road: about a minute.

#include <cstdio>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "tests/cli/terminal_program.h"
#include "tests/support/cli_run.h"
#include "tests/support/scratch_folder.h"

namespace {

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

TEST(SlowUsbAdapter, TheTimeLeftIsShownAtAQuarterAndAtHalfOfTheRoad)
{
    CScratchFolder dir;
    const std::string symlinkPath = dir.Path() + "/korvel";
    CSimProgram sim({"--pace", "--usb-latency", "16", "--symlink", symlinkPath, "-q"});
    ASSERT_TRUE(sim.Ready()) << sim.Output();

    CTerminalProgram press(BuiltProgram("cli/korvel-update"), {"--port", symlinkPath, "--yes"});
    for (const int share : {25, 50}) {
        char drawn[16];   // "]  25% ", as the bar is drawn
        std::snprintf(drawn, sizeof drawn, "] %3d%% ", share);
        ASSERT_TRUE(press.WaitForText(drawn, 120000)) << press.Screen().substr(0, 400);
    }
    ASSERT_EQ(press.Wait(), 0) << press.Screen().substr(0, 400);
    for (const int share : {25, 50})
        EXPECT_GT(ShownSecondsLeftAt(press.Screen(), share), 0)
            << share << "%: " << press.Screen().substr(0, 400);
}
