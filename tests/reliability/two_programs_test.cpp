// Two updaters on one port: while korvel-update runs a road, a second korvel-update on the same
// port is refused at its open, says so with the reason, and leaves the first undisturbed, which
// completes its road and leaves the programmer holding the image.

#include <algorithm>
#include <atomic>
#include <future>

#include <gtest/gtest.h>

#include "image/firmware_image.h"
#include "tests/reliability/pty_press.h"
#include "tests/support/cli_run.h"
#include "tests/support/fault_rule.h"
#include "tests/support/image_installed.h"
#include "tests/support/sim_press.h"

namespace {

using TextLines = std::vector<std::string>;

TEST(TwoPrograms, SecondIsRefusedAndTheFirstCompletes)
{
    SSimConfig config;
    // One write answer left out: the first updater waits there a reply timeout, port held, and
    // goes on (write answers are not judged).
    config.faults.push_back(FaultRule("silence@flash-write:100"));
    std::promise<void> holding;
    CServedProgrammer programmer(config, {}, [&](const std::string& exchange, int index) {
        if (exchange == "flash-write" && index == 100)
            holding.set_value();
    });

    std::atomic<bool> firstDone{false};
    std::future<SCliResult> first = std::async(std::launch::async, [&] {
        SCliResult result = RunCli({"--port", programmer.Port()});
        firstDone = true;
        return result;
    });
    std::future<void> held = holding.get_future();
    while (held.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (first.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            const SCliResult early = first.get();
            FAIL() << "the first updater ended before the road: " << early.exitCode << "\n"
                   << early.out << early.err;
        }
    }

    const SCliResult second = RunCli({"--port", programmer.Port()});
    EXPECT_FALSE(firstDone) << "the second updater should have ended while the first waits";
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.OutTextLines(), (TextLines{"Connecting....", "Communication error 2!"}));
    ASSERT_EQ(second.ErrTextLines().size(), 1u) << second.err;
    EXPECT_NE(second.err.find("Cannot open " + programmer.Port()), std::string::npos) << second.err;
    // The reason, and who holds the port.
    EXPECT_NE(second.err.find("another program"), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("korvel-update"), std::string::npos) << second.err;

    const SCliResult firstResult = first.get();
    EXPECT_EQ(firstResult.exitCode, 0) << firstResult.err;
    EXPECT_EQ(firstResult.OutTextLines(),
              (TextLines{"Connecting....", "Upgrading.... please wait!", "Upgrade completed!"}));
    EXPECT_EQ(firstResult.err, "");
    programmer.host.Stop();
    ExpectImageInstalled(programmer.model);
    EXPECT_TRUE(programmer.model.violations.empty()) << programmer.model.violations.front();
}

}   // namespace
