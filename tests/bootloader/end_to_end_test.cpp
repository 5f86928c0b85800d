// The bootloader road as a user runs it: korvel-update on a pseudo-terminal, the programmer
// model at the far end, and afterwards the model's memories compared with the image.

#include <gtest/gtest.h>

#include <algorithm>

#include "image/firmware_image.h"
#include "sim/pty_host.h"
#include "tests/support/cli_run.h"
#include "tests/support/sim_press.h"

namespace {

struct SEndToEndCase {
    const char* name;
    ESimState state;
    unsigned firmwareVersion;
    std::string bootloaderVersion;
};

void PrintTo(const SEndToEndCase& c, std::ostream* os) { *os << c.name; }

class BootloaderEndToEndTest : public testing::TestWithParam<SEndToEndCase> {};

} // namespace

TEST_P(BootloaderEndToEndTest, InstallsTheImage)
{
    const SEndToEndCase& c = GetParam();
    SSimConfig config;
    config.state = c.state;
    config.firmwareVersion = c.firmwareVersion;
    config.bootloaderVersion = c.bootloaderVersion;
    config.responseKey = BootloaderResponseKey();
    CProgrammerModel model(config);
    CPtyHost host(model);
    std::string error;
    ASSERT_TRUE(host.Start(&error)) << error;

    const CTempDir directory;
    const SCliResult result = RunCli({"--port", host.SlavePath()}, directory.Path());
    host.Stop();

    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(result.OutLines(), (std::vector<std::string>{"Connecting....",
                                                           "Upgrading.... please wait!",
                                                           "Upgrade completed!"}));
    EXPECT_TRUE(result.ErrLines().empty()) << result.err;
    EXPECT_TRUE(model.violations.empty()) << model.violations.front();

    const std::uint8_t* image = UsableImage();
    EXPECT_TRUE(std::equal(model.programMemory.begin() + 0x200, model.programMemory.end(),
                           image + 0x200));
    EXPECT_TRUE(std::all_of(model.programMemory.begin(), model.programMemory.begin() + 0x200,
                            [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_TRUE(std::equal(model.eeprom.begin(), model.eeprom.end(), image + kEepromAreaOffset));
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
    SFaultRule rule;
    std::string error;
    ASSERT_TRUE(ParseFaultRule("corrupt@flash-verify:17", &rule, &error)) << error;
    config.faults.push_back(rule);
    CProgrammerModel model(config);
    CPtyHost host(model);
    ASSERT_TRUE(host.Start(&error)) << error;
    const CTempDir directory;
    const SCliResult result = RunCli({"--port", host.SlavePath()}, directory.Path());
    host.Stop();

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.OutLines().back(), "Communication error 15!");
    EXPECT_EQ(result.ErrLines(), std::vector<std::string>{"Communication error 15b"});
}
