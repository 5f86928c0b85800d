// The bootloader road as a user runs it: korvel-update on a pseudo-terminal, the programmer
// model at the far end, and afterwards the model's memories compared with the image.

#include <gtest/gtest.h>

#include "sim/pty_host.h"
#include "tests/bootloader/bootloader_fixtures.h"
#include "tests/support/cli_run.h"
#include "tests/support/scratch_folder.h"

namespace {

// Runs the command-line updater as a separate front end against a programmer model served on a
// pseudo-terminal, then judges both sides. Each test configures the model, starts the host, passes
// its terminal path to the updater and stops the host before looking at the results. Success is
// judged by exit code, exact output, an empty violation list and the installed memories; the
// failure test checks which stream gets the status and which the box.
struct SEndToEndCase {
    const char* name;
    ESimState state;
    unsigned firmwareVersion;
    std::string bootloaderVersion;
};

void PrintTo(const SEndToEndCase& c, std::ostream* os)
{
    *os << c.name;
}

class BootloaderEndToEndTest : public testing::TestWithParam<SEndToEndCase> {};

}   // namespace

TEST_P(BootloaderEndToEndTest, InstallsTheImage)
{
    const SEndToEndCase& c = GetParam();
    SSimConfig config;
    config.state = c.state;
    config.firmwareVersion = c.firmwareVersion;
    config.bootloaderVersion = c.bootloaderVersion;
    // The model must hold the key the updater answers with, or the challenge rounds would fail for
    // the firmware-state rows.
    config.responseKey = BootloaderResponseKey();
    CProgrammerModel model(config);
    CPtyHost host(model);
    std::string error;
    // The host must be up before the run, which opens the path it provides.
    ASSERT_TRUE(host.Start(&error)) << error;

    const CScratchFolder directory;
    const SCliResult result = RunCli({"--port", host.SlavePath()}, directory.Path());
    host.Stop();

    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(result.OutLines(),
              (std::vector<std::string>{"Connecting....", "Upgrading.... please wait!",
                                        "Upgrade completed!"}));
    EXPECT_TRUE(result.ErrLines().empty()) << result.err;
    EXPECT_TRUE(model.violations.empty()) << model.violations.front();
    ExpectImageInstalled(model);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BootloaderEndToEndTest,
    testing::Values(SEndToEndCase{"Firmware130Challenge", ESimState::kFirmware, 130, "180"},
                    SEndToEndCase{"InBootloader", ESimState::kBootloader, 130, "180"},
                    SEndToEndCase{"Bootloader181", ESimState::kFirmware, 130, "181"}),
    [](const testing::TestParamInfo<SEndToEndCase>& info) { return std::string(info.param.name); });

TEST(BootloaderEndToEndTest, FailureBoxGoesToStderrAndExitIsOne)
{
    SSimConfig config;
    config.state = ESimState::kBootloader;
    // Exchange indices count from 0, so this spoils the 18th verify reply, the block at 0x200 + 17
    // * 64 = 0x640.
    config.faults.push_back(FaultRule("corrupt@flash-verify:17"));
    CProgrammerModel model(config);
    CPtyHost host(model);
    std::string error;
    ASSERT_TRUE(host.Start(&error)) << error;
    const CScratchFolder directory;
    const SCliResult result = RunCli({"--port", host.SlavePath()}, directory.Path());
    host.Stop();

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.OutLines().back(), "Communication error 15!");
    // An assertion, so that front() below is not called on an empty list.
    ASSERT_EQ(result.ErrLines().size(), 2u) << "the box, then korvel-update's summary line";
    EXPECT_EQ(result.ErrLines().front(), "Communication error 15b");
}
