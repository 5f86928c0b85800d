// The read-back verify: what it compares, and that bytes which never came cannot pass.

#include <gtest/gtest.h>

#include "bootloader/bootloader_version.h"
#include "tests/bootloader/bootloader_fixtures.h"
#include "update/device_link.h"

TEST(VerifyTest, EveryDataByteCountsAndTrailingBytesDoNot)
{
    // A zero byte in the block, so that a comparison which stops at zero would miss what follows.
    const CImagePatch zero(0x1FF00 + 9, Filled(1, 0x00));
    struct SCase {
        int changed;   // the data byte the programmer gets wrong, -1 for none
        std::uint8_t version;
    };
    for (const SCase c :
         {SCase{-1, 180}, SCase{-1, 181}, SCase{0, 180}, SCase{10, 181}, SCase{63, 180}}) {
        CRecorder recorder;
        const std::size_t trailing = c.version == 181 ? 1 : 2;
        for (std::size_t b = 0; b < 4; ++b) {
            std::vector<std::uint8_t> reply = VerifyReply(0x1FF00 + 64 * b, trailing);
            if (c.changed >= 0)
                reply[static_cast<std::size_t>(c.changed)] ^= 0x01;
            recorder.Reply(reply);
        }
        CDeviceLink link(&recorder, &recorder);
        g_bootloaderVersion = c.version;
        EXPECT_EQ(link.VerifyEepromBlocks(), c.changed < 0) << "byte " << c.changed;
        EXPECT_EQ(recorder.Boxes(),
                  c.changed < 0 ? std::vector<std::string>{}
                                : std::vector<std::string>{"box16:Communication error 17b"});
        EXPECT_EQ(recorder.writes.size(), c.changed < 0 ? 4u : 1u);
    }
}

namespace {

// An image area whose blocks are all alike, as an erased tail is: a programmer that stops
// answering there leaves the previous block in the reply cell, and that block looks right.
struct SStaleCase {
    const char* name;
    std::size_t alikeFrom;   // image offsets [alikeFrom, alikeTo) all hold `value`
    std::size_t alikeTo;
    std::uint8_t value;
    std::string fault;
    std::string box;
    std::string status;
};

void PrintTo(const SStaleCase& c, std::ostream* os)
{
    *os << c.name;
}

class StaleVerifyTest : public testing::TestWithParam<SStaleCase> {};

}   // namespace

TEST_P(StaleVerifyTest, FailsWhereTheBufferWouldHaveLookedRight)
{
    const SStaleCase& c = GetParam();
    const CImagePatch alike(c.alikeFrom, Filled(c.alikeTo - c.alikeFrom, c.value));
    SSimConfig config;
    config.state = ESimState::kBootloader;
    config.faults.push_back(FaultRule(c.fault));
    CSimPress press(config);
    EXPECT_FALSE(press.Press());
    EXPECT_EQ(press.Boxes(), std::vector<std::string>{"box16:" + c.box});
    EXPECT_EQ(press.LastStatus(), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StaleVerifyTest,
    testing::Values(
        // Silent from block 100 on; blocks 99 to the end are erased.
        SStaleCase{"FlashSilentFromBlock", 0x200 + 64 * 99, 0x8000, 0xFF,
                   "silence@flash-verify:100+", "Communication error 15b",
                   "Communication error 15!"},
        SStaleCase{"FlashShortFromBlock", 0x200 + 64 * 99, 0x8000, 0xFF, "short@flash-verify:100+",
                   "Communication error 15b", "Communication error 15!"},
        SStaleCase{"FlashSilentLastBlock", 0x7F80, 0x8000, 0xFF, "silence@flash-verify:503",
                   "Communication error 15b", "Communication error 15!"},
        SStaleCase{"EepromSilentFromBlock", 0x1FF00, 0x20000, 0xFF, "silence@eeprom-verify:1+",
                   "Communication error 17b", "Communication error 17!"},
        // The first block follows nothing, but an all-zero area would match the cleared cell.
        SStaleCase{"EepromSilentFirstBlock", 0x1FF00, 0x20000, 0x00, "silence@eeprom-verify:0",
                   "Communication error 17b", "Communication error 17!"}),
    [](const testing::TestParamInfo<SStaleCase>& info) { return std::string(info.param.name); });

TEST(StaleVerifyTest, RepeatedPreviousBlockFails)
{
    // Two neighbouring blocks that differ, whatever the carried image holds there.
    const CImagePatch before(0x200 + 64 * 41, Filled(64, 0x11));
    const CImagePatch block(0x200 + 64 * 42, Filled(64, 0x22));
    SSimConfig config;
    config.state = ESimState::kBootloader;
    config.faults.push_back({EFaultKind::kRepeatBlock, "flash-verify", 42, false});
    CSimPress press(config);
    EXPECT_FALSE(press.Press());
    EXPECT_EQ(press.Boxes(), std::vector<std::string>{"box16:Communication error 15b"});
    EXPECT_EQ(press.model.exchangeCounts["flash-verify"], 43);
}
