// The bootloader road as a user runs it: korvel-update on a pseudo-terminal, the programmer
// model at the far end, and afterwards the model's memories compared with the image.

#include <gtest/gtest.h>

#include "tests/bootloader/bootloader_fixtures.h"
#include "tests/support/cli_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/served_programmer.h"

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
    CServedProgrammer programmer(config);
    const CScratchFolder directory;
    const SCliResult result = RunCli({"--port", programmer.Port()}, directory.Path());
    programmer.host.Stop();

    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(result.OutTextLines(),
              (std::vector<std::string>{"Connecting....", "Upgrading.... please wait!",
                                        "Upgrade completed!"}));
    EXPECT_TRUE(result.ErrTextLines().empty()) << result.err;
    EXPECT_TRUE(programmer.model.violations.empty()) << programmer.model.violations.front();
    ExpectImageInstalled(programmer.model);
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
    config.faults.push_back(FaultRule("corrupt@flash-verify:17"));
    CServedProgrammer programmer(config);
    const CScratchFolder directory;
    const SCliResult result = RunCli({"--port", programmer.Port()}, directory.Path());

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.OutTextLines().back(), "Communication error 15!");
    ASSERT_EQ(result.ErrTextLines().size(), 2u) << "the box, then korvel-update's summary line";
    EXPECT_EQ(result.ErrTextLines().front(), "Communication error 15b");
}
