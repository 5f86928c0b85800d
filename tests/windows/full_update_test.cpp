// Whole presses of the main window against korvel-sim under Wine, with the window alive and its
// boxes answered, on both roads and behind an FTDI adapter left at 16 ms. The simulators' COM
// ports come from KORVEL_SIM_BOOTLOADER_PORT and KORVEL_SIM_SOCKET_PORT (run-wine-tests
// compares their memories with the image once this program has ended).

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "services/adapter_latency.h"
#include "services/window_texts.h"
#include "tests/windows/ftdi_key.h"
#include "tests/windows/shell_test_support.h"

namespace {

// One bar for the whole road: it never falls back as one phase gives way to the next, names the
// phase it is in, and ends full.
void ExpectOneBarForTheWholeRoad(const SPress& press)
{
    ASSERT_TRUE(press.progressShown);
    for (std::size_t i = 1; i < press.barPositions.size(); ++i) {
        EXPECT_GE(press.barPositions[i], press.barPositions[i - 1]) << "sample " << i;
    }
    EXPECT_EQ(press.barPositions.back(), 1000);
    std::vector<std::string> phases;
    for (const std::string& text : press.barTexts) {
        const std::string phase = text.substr(0, text.find_first_of("0123456789") - 1);
        if (phases.empty() || phases.back() != phase) {
            phases.push_back(phase);
        }
    }
    EXPECT_GE(phases.size(), 2u) << "the bar's text names each phase";
}

// A completed road's bar stays at its end and says so; the demonstration line gave way to the
// press meanwhile.
void ExpectCompletedBar(const SPress& press)
{
    EXPECT_TRUE(press.progressShownAfter);
    EXPECT_EQ(press.barPositions.back(), 1000);
    EXPECT_EQ(press.barTextAfter, kRoadCompletedBarText);
    EXPECT_FALSE(press.demonstrationDuringPress);
}

TEST_F(CWindowTest, BootloaderRoadRunsWithTheWindowAlive)
{
    const char* port = std::getenv("KORVEL_SIM_BOOTLOADER_PORT");
    ASSERT_NE(port, nullptr) << "run through run-wine-tests";
    const SPress press = PressUpdate(
        port, SPressSetup{IDYES, {}, "bootloader-road-midway", "bootloader-road-completed"});
    EXPECT_EQ(press.finalStatus, "Upgrade completed!");
    EXPECT_TRUE(press.boxes.empty()) << press.boxes.front();
    EXPECT_EQ(press.detail, "");
    ExpectOneBarForTheWholeRoad(press);
    ExpectCompletedBar(press);
    EXPECT_LT(press.slowestAnswerMs, 1000);
}

TEST_F(CWindowTest, SocketRoadAsksThenProgramsTheChip)
{
    const char* port = std::getenv("KORVEL_SIM_SOCKET_PORT");
    ASSERT_NE(port, nullptr) << "run through run-wine-tests";
    const SPress press =
        PressUpdate(port, SPressSetup{IDYES, {}, "socket-road-midway", "socket-road-completed"});
    EXPECT_EQ(press.boxes,
              (std::vector<std::string>{
                  "Put PIC 18F252 in ZIP socket and remove ICSP jumper.",
                  "Upgrade completed! Remove power and put PIC18F252 in DIL socket."}));
    ExpectOneBarForTheWholeRoad(press);
    ExpectCompletedBar(press);
    // The status line reads "Current operation": the detail line keeps what to do next.
    EXPECT_EQ(press.finalStatus, "Current operation");
    EXPECT_EQ(press.detail, "Upgrade completed! Remove power and put PIC18F252 in DIL socket.");
    EXPECT_LT(press.slowestAnswerMs, 1000);
}

// Behind an FTDI adapter left at 16 ms the detail line says so once the press has chosen its
// road, with what it costs that road and where to change it; a road that completes leaves
// nothing there. On the socket road the note is there before the question's box, and beside it.
void ExpectSlowAdapterSaidForTheRoad(const char* portVariable, ERoad road, const char* shot,
                                     const char* boxShot)
{
    const char* port = PortFromRun(portVariable);
    const CFtdiKey key(port, 16);
    if (key.Error() != ERROR_SUCCESS) {
        GTEST_SKIP() << "cannot write HKLM here (error " << key.Error() << ")";
    }
    SPressSetup setup;
    setup.boxShot = boxShot;
    setup.midwayShot = shot;
    const SPress press = PressUpdate(port, setup);
    ASSERT_FALSE(press.detailsSeen.empty());
    EXPECT_EQ(press.detailsSeen.front(), AdapterLatencyNote(port, 16, road));
    EXPECT_NE(press.detailsSeen.front().find("Latency Timer"), std::string::npos);
    // No box stands over the note while it is shown (the socket road's question).
    for (const SShownBox& box : press.shownBoxes) {
        RECT overlap{};
        EXPECT_FALSE(IntersectRect(&overlap, &box.rect, &box.kept)) << box.text;
    }
    // The bootloader road says so on the status line, the socket road in the detail line.
    EXPECT_TRUE(press.finalStatus == "Upgrade completed!" ||
                press.detail.rfind("Upgrade completed!", 0) == 0)
        << press.finalStatus << " / " << press.detail;
}

TEST_F(CWindowTest, SlowAdapterIsSaidWithWhatItCostsTheBootloaderRoad)
{
    ExpectSlowAdapterSaidForTheRoad("KORVEL_SIM_BOOTLOADER_PORT", ERoad::kBootloader,
                                    "detail-adapter-latency", "");
}

// The socket road's question comes with the note already on the detail line, beside its box.
TEST_F(CWindowTest, SlowAdapterIsSaidWithWhatItCostsTheSocketRoadBeforeItsQuestion)
{
    ExpectSlowAdapterSaidForTheRoad("KORVEL_SIM_SOCKET_PORT", ERoad::kSocket,
                                    "detail-adapter-latency-socket", "question-adapter-latency");
}

}   // namespace
