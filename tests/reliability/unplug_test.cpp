// The programmer unplugged in the middle of a road: the pty's master closed from outside while
// the press runs. The press must fail at the next exchange with the phase's own texts, without
// waiting out a reply timeout for each block that is left, and once the programmer is back the
// next press must go through.

#include <atomic>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "image/firmware_image.h"
#include "tests/reliability/pty_press.h"
#include "tests/support/cli_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sim_press.h"

namespace {

struct SUnplugCase {
    const char* name;
    unsigned firmwareVersion;
    const char* exchange;   // unplugged while this exchange's answer is on its way
    int index;
    std::vector<std::string> failed;      // the events of the unplugged press
    std::vector<std::string> completed;   // those of the press after the programmer is back
};

void PrintTo(const SUnplugCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string kQuestion = "box4:Put PIC 18F252 in ZIP socket and remove ICSP jumper.";

class UnplugTest : public testing::TestWithParam<SUnplugCase> {};

TEST_P(UnplugTest, FailsAtOnceAndTheNextPressWorks)
{
    const SUnplugCase& c = GetParam();
    SSimConfig config;
    config.firmwareVersion = c.firmwareVersion;
    std::promise<void> reached;
    std::atomic<bool> fired{false};
    CScratchFolder folder;
    const auto onExchange = [&](const std::string& exchange, int index) {
        if (exchange != c.exchange || index != c.index || fired.exchange(true))
            return;
        reached.set_value();
        // Hold this answer back a moment, so the unplug lands inside the phase, not after it.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    CServedProgrammer programmer(config, folder.File("programmer"), onExchange);

    CPtyPress press;
    std::future<SPressOutcome> outcome =
        std::async(std::launch::async, [&] { return press.Press(programmer.Port()); });
    ASSERT_EQ(reached.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const auto unplugged = std::chrono::steady_clock::now();
    programmer.host.Stop();
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "the press hangs after the unplug";
    const SPressOutcome ended = outcome.get();
    EXPECT_FALSE(ended.upgraded);
    EXPECT_TRUE(ended.unplugged) << "the pty went away with its master";
    EXPECT_LT(std::chrono::steady_clock::now() - unplugged,
              std::chrono::milliseconds(kReplyTimeoutMs))
        << "the dead line was waited on as if it were silent";
    EXPECT_EQ(press.events, c.failed);

    std::string error;
    ASSERT_TRUE(programmer.host.Reconnect(&error)) << error;
    CPtyPress again;
    EXPECT_TRUE(again.Press(programmer.Port()).upgraded);
    EXPECT_EQ(again.events, c.completed);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, UnplugTest,
    testing::Values(
        SUnplugCase{"BootloaderFlashWrite",
                    130,
                    "flash-write",
                    200,
                    {"status:Connecting....", "status:Upgrading.... please wait!",
                     "box16:Communication error 14a", "status:Communication error 14!"},
                    {"status:Connecting....", "status:Upgrading.... please wait!",
                     "status:Upgrade completed!"}},
        SUnplugCase{"BootloaderFlashVerify",
                    130,
                    "flash-verify",
                    300,
                    {"status:Connecting....", "status:Upgrading.... please wait!",
                     "box16:Communication error 15a", "status:Communication error 15!"},
                    {"status:Connecting....", "status:Upgrading.... please wait!",
                     "status:Upgrade completed!"}},
        // The socket road's block answers are not judged: a dead line taken for a silent one
        // would cost a reply timeout for each of the blocks left.
        SUnplugCase{"SocketProgramWrite",
                    120,
                    "Q-block",
                    400,
                    {"status:Connecting....", kQuestion, "status:Upgrading.... please wait!",
                     "box16:Communication error 6a", "status:Communication error 6!"},
                    {"status:Connecting....", kQuestion, "status:Upgrading.... please wait!",
                     "status:Current operation",
                     "box0:Upgrade completed! Remove power and put PIC18F252 in DIL socket."}},
        SUnplugCase{"SocketEepromWrite",
                    120,
                    "i-pair",
                    64,
                    {"status:Connecting....", kQuestion, "status:Upgrading.... please wait!",
                     "box16:Communication error 8a", "status:Communication error 8!"},
                    {"status:Connecting....", kQuestion, "status:Upgrading.... please wait!",
                     "status:Current operation",
                     "box0:Upgrade completed! Remove power and put PIC18F252 in DIL socket."}}),
    [](const testing::TestParamInfo<SUnplugCase>& info) { return info.param.name; });

}   // namespace
