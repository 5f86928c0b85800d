// The whole bootloader road against the programmer model, in virtual time: from each state the
// model can be in, to the memories compared with the image.

#include <gtest/gtest.h>

#include "tests/bootloader/bootloader_fixtures.h"

namespace {

// Presses the upgrade against the programmer model in one process and checks what the model went
// through as well as what it ended up holding. Config builds a model whose key matches the
// image's, and CSimPress joins that model to the code under test and gathers boxes and statuses.
// The table varies the starting state and both versions; the other tests cover a failed challenge
// and the exact sequence of progress reports.
struct SRoadCase {
    const char* name;
    ESimState state;
    unsigned firmwareVersion;
    std::string bootloaderVersion;
    int challengeRounds;   // challenge replies the model sent
};

void PrintTo(const SRoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class BootloaderRoadTest : public testing::TestWithParam<SRoadCase> {};

SSimConfig Config(ESimState state, unsigned firmwareVersion, std::string bootloaderVersion)
{
    SSimConfig config;
    config.state = state;
    config.firmwareVersion = firmwareVersion;
    config.bootloaderVersion = std::move(bootloaderVersion);
    return config;
}

}   // namespace

TEST_P(BootloaderRoadTest, InstallsTheImage)
{
    const SRoadCase& c = GetParam();
    CSimPress press(Config(c.state, c.firmwareVersion, c.bootloaderVersion));
    ASSERT_TRUE(press.Press()) << press.LastStatus();
    EXPECT_EQ(press.LastStatus(), "Upgrade completed!");
    EXPECT_TRUE(press.Boxes().empty());
    EXPECT_TRUE(press.model.violations.empty()) << press.model.violations.front();
    ExpectImageInstalled(press.model);
    auto& counts = press.model.exchangeCounts;
    EXPECT_EQ(counts["challenge"], c.challengeRounds);
    EXPECT_EQ(counts["e5"], 1);
    // 504 blocks of 64 bytes are 0x7E00 bytes, which fill program memory from 0x200 up to 0x8000;
    // the 4 EEPROM blocks make 256 bytes.
    EXPECT_EQ(counts["flash-write"], 504);
    EXPECT_EQ(counts["flash-verify"], 504);
    EXPECT_EQ(counts["eeprom-write"], 4);
    EXPECT_EQ(counts["eeprom-verify"], 4);
    EXPECT_EQ(counts["e7"], 1);
    // The closing command hands over to the new firmware.
    EXPECT_EQ(press.model.State(), ESimState::kFirmware);
}

// Firmware 127 and 128 stand on either side of the change from plain echo to challenge. A model
// already in its bootloader sees no challenge, whatever its firmware version.
INSTANTIATE_TEST_SUITE_P(
    Table, BootloaderRoadTest,
    testing::Values(SRoadCase{"InBootloader", ESimState::kBootloader, 130, "180", 0},
                    SRoadCase{"Firmware121Plain", ESimState::kFirmware, 121, "180", 0},
                    SRoadCase{"Firmware127Plain", ESimState::kFirmware, 127, "181", 0},
                    SRoadCase{"Firmware128Challenge", ESimState::kFirmware, 128, "180", 10},
                    SRoadCase{"Firmware130Challenge", ESimState::kFirmware, 130, "180", 10},
                    SRoadCase{"Bootloader181", ESimState::kFirmware, 130, "181", 10}),
    [](const testing::TestParamInfo<SRoadCase>& info) { return std::string(info.param.name); });

// Two ways to spoil the challenge: a wrong key makes the answers wrong from the start, while one
// silent round leaves the updater answering from the byte it received before, so a later answer no
// longer fits.
TEST(BootloaderRoadTest, WrongAnswerKeepsTheFirmwareRunningAndTheTransferStops)
{
    for (const std::string fault : {"", "silence@challenge:3"}) {
        SSimConfig config = Config(ESimState::kFirmware, 130, "180");
        // Flipping one bit guarantees a key that differs from the image's, whatever that key is.
        if (fault.empty())
            config.responseKey = BootloaderResponseKey() ^ 0x01;   // another bootloader's key
        else
            config.faults.push_back(FaultRule(fault));
        CSimPress press(config);
        EXPECT_FALSE(press.Press());
        // The entry cannot tell; the bootloader's silence on 0xE5 can.
        EXPECT_TRUE(press.Boxes().empty()) << fault;
        EXPECT_EQ(press.LastStatus(), "Communication error 13!") << fault;
        // All ten rounds still take place: the updater does not stop at a rejected answer, and the
        // failure shows only at the version request.
        EXPECT_EQ(press.model.exchangeCounts["challenge"], 10) << fault;
        EXPECT_EQ(press.model.State(), ESimState::kFirmware) << fault;
        ASSERT_FALSE(press.model.violations.empty()) << fault;
        EXPECT_EQ(press.model.violations.front().rfind("challenge answer ", 0), 0u)
            << press.model.violations.front();
        // Program memory still reads as erased throughout, so no write frame took effect before
        // the stop.
        EXPECT_TRUE(std::all_of(press.model.programMemory.begin(), press.model.programMemory.end(),
                                [](std::uint8_t b) { return b == 0xFF; }));
    }
}

TEST(BootloaderRoadTest, ReportsProgressPhaseByPhase)
{
    CSimPress press(Config(ESimState::kBootloader, 130, "180"));
    // Attached before the press so that it catches the very first report.
    CProgressLog frontEnd(press);
    ASSERT_TRUE(press.Press());

    const std::vector<std::pair<EPhase, int>> phases = {{EPhase::kFlashWrite, 504},
                                                        {EPhase::kFlashVerify, 504},
                                                        {EPhase::kEepromWrite, 4},
                                                        {EPhase::kEepromVerify, 4}};
    // Runs on across the phases and is not reset, so the reports must follow one another in this
    // order with none between.
    std::size_t at = 0;
    for (const auto& [phase, total] : phases) {
        // Each phase reports 0 done before its first block and then once per block, giving total +
        // 1 reports: 505 + 505 + 5 + 5 = 1020 in all.
        for (int done = 0; done <= total; ++done, ++at) {
            ASSERT_LT(at, frontEnd.reports.size());
            const SProgress& p = frontEnd.reports[at];
            // Asserted rather than expected, because one missing report would shift all that
            // follow and bury the first mismatch.
            ASSERT_TRUE(p.phase == phase && p.done == done && p.total == total)
                << PhaseName(phase) << " report " << done << ": " << PhaseName(p.phase) << " "
                << p.done << "/" << p.total;
        }
    }
    // Catches surplus reports after the last phase, which the loop would not see.
    EXPECT_EQ(at, frontEnd.reports.size());
}
