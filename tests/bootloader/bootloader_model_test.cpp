// The model's bootloader is strict: what a real one would refuse, it refuses and records.

#include <gtest/gtest.h>

#include "sim/programmer_model.h"

namespace {

// Drives the programmer model directly with raw frames and checks its replies, recorded violations
// and memories, with no update code in between. Request builds a frame with its checksum, Send
// passes it to the model and returns the answer, and InBootloader configures a model that takes
// frames without the entry exchange. The table test covers refused requests, which must leave both
// memories as they were; the tests after it cover block order, the length of a verify reply and
// the ways into the bootloader.
std::vector<std::uint8_t> Send(CProgrammerModel& model, const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint8_t> reply;
    model.Receive(bytes.data(), bytes.size(), reply);
    return reply;
}

// A write frame (`data` bytes of `fill`) or verify request; `skew` spoils the checksum.
std::vector<std::uint8_t> Request(std::uint8_t command, std::uint32_t address,
                                  std::uint8_t fill = 0x5A, std::uint8_t skew = 0)
{
    // The address travels low byte first in three bytes: 0x1C0 goes out as C0 01 00.
    std::vector<std::uint8_t> bytes = {command, static_cast<std::uint8_t>(address),
                                       static_cast<std::uint8_t>(address >> 8),
                                       static_cast<std::uint8_t>(address >> 16)};
    // Only the two write commands carry data; a verify request is four bytes plus the checksum,
    // and `fill` has no effect on it.
    if (command == 0xEB || command == 0xEA)
        bytes.insert(bytes.end(), 64, fill);
    std::uint8_t sum = 0;
    for (const std::uint8_t b : bytes)
        sum = static_cast<std::uint8_t>(sum + b);
    // The checksum is the two's complement of the sum, so a good frame adds up to 0 modulo 256 and
    // a skewed one to exactly `skew`. For 0xFA at 0x40 with skew 0x80, the bytes sum to 0x3A, the
    // checksum is 0xC6 + 0x80 = 0x46, and the frame sums to 0x80, as the BadVerifyChecksum row
    // expects.
    bytes.push_back(static_cast<std::uint8_t>(0u - sum + skew));
    return bytes;
}

SSimConfig InBootloader(std::string version = "180")
{
    SSimConfig config;
    config.state = ESimState::kBootloader;
    config.bootloaderVersion = std::move(version);
    return config;
}

struct SRefusedCase {
    const char* name;
    std::vector<std::vector<std::uint8_t>> requests;   // the last one is refused
    std::string violation;                             // how the violation begins
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const SRefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedRequestTest : public testing::TestWithParam<SRefusedCase> {};

}   // namespace

TEST_P(RefusedRequestTest, RecordsAndKeepsMemory)
{
    const SRefusedCase& c = GetParam();
    CProgrammerModel model(InBootloader());
    for (std::size_t i = 0; i + 1 < c.requests.size(); ++i)
        Send(model, c.requests[i]);
    // Stops if a lead-in request was already faulted, because the checks below take the last
    // request's violation to be the first and only one.
    ASSERT_TRUE(model.violations.empty()) << model.violations.front();
    const auto programBefore = model.programMemory;
    const auto eepromBefore = model.eeprom;
    EXPECT_EQ(Send(model, c.requests.back()), std::vector<std::uint8_t>{0xFF});
    ASSERT_EQ(model.violations.size(), 1u);
    // A match at position 0 makes this a prefix test, so a row may give just the start of the
    // message.
    EXPECT_EQ(model.violations[0].rfind(c.violation, 0), 0u) << model.violations[0];
    EXPECT_EQ(model.programMemory, programBefore);
    EXPECT_EQ(model.eeprom, eepromBefore);
}

// The address rows sit at the edges: 0x1C0 is the last block below 0x200, 0x8000 and 0x100 are the
// first addresses past each memory, and 0x20 lies within the EEPROM but not on a 64-byte boundary.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedRequestTest,
    testing::Values(
        SRefusedCase{"BadChecksum",
                     {Request(0xEB, 0x200, 0x5A, 1)},
                     "program memory write frame at 0x000200: the frame sums to 0x01"},
        SRefusedCase{"BadVerifyChecksum",
                     {Request(0xFA, 0x40, 0, 0x80)},
                     "EEPROM verify request at 0x000040: the frame sums to 0x80"},
        // Below 0x200 lies the bootloader itself.
        SRefusedCase{"IntoTheBootloader",
                     {Request(0xEB, 0x1C0)},
                     "program memory write frame at 0x0001C0: outside 0x000200-0x007FFF"},
        SRefusedCase{"PastFlash",
                     {Request(0xFB, 0x8000)},
                     "program memory verify request at 0x008000: outside"},
        SRefusedCase{
            "PastEeprom", {Request(0xEA, 0x100)}, "EEPROM write frame at 0x000100: outside"},
        SRefusedCase{
            "Unaligned", {Request(0xEA, 0x20)}, "EEPROM write frame at 0x000020: outside"}),
    [](const testing::TestParamInfo<SRefusedCase>& info) { return std::string(info.param.name); });

TEST(BootloaderModelTest, BlocksOutOfOrderAreRecordedButServed)
{
    CProgrammerModel model(InBootloader());
    EXPECT_EQ(Send(model, Request(0xEB, 0x200, 0x11)), std::vector<std::uint8_t>{0x00});
    // Skips the block at 0x240. The frame is otherwise valid, so it is acknowledged with 0x00 and
    // stored, unlike a refused one.
    EXPECT_EQ(Send(model, Request(0xEB, 0x280, 0x22)), std::vector<std::uint8_t>{0x00});
    ASSERT_EQ(model.violations.size(), 1u);
    EXPECT_EQ(model.violations[0],
              "program memory write frame at 0x000280 out of order: expected 0x000240");
    EXPECT_EQ(model.programMemory[0x280], 0x22);
    // Starting a phase again from its first block is no fault.
    Send(model, Request(0xEB, 0x200, 0x33));
    EXPECT_EQ(model.violations.size(), 1u);
}

TEST(BootloaderModelTest, VerifyReplyEndsInOneOrTwoTrailingBytes)
{
    for (const std::string version : {"180", "181"}) {
        CProgrammerModel model(InBootloader(version));
        Send(model, Request(0xEA, 0x00, 0x01));
        const std::vector<std::uint8_t> reply = Send(model, Request(0xFA, 0x00));
        std::vector<std::uint8_t> expected(64, 0x01);
        // 64 bytes of 0x01 sum to 0x40, and 0x100 - 0x40 = 0xC0.
        expected.push_back(0xC0);   // the data's frame checksum
        if (version == "180")
            expected.push_back(0x00);   // and an acknowledgement
        EXPECT_EQ(reply, expected) << version;
        // Unwritten memory reads as erased.
        EXPECT_EQ(Send(model, Request(0xFA, 0x40))[0], 0xFF);
        EXPECT_TRUE(model.violations.empty()) << model.violations.front();
    }
}

TEST(BootloaderModelTest, EntryByEchoOrChallenge)
{
    {
        SSimConfig config;
        config.firmwareVersion = 125;
        CProgrammerModel model(config);
        EXPECT_EQ(Send(model, {0xEF}), std::vector<std::uint8_t>{0xEF});
        EXPECT_EQ(Send(model, {0xEE}), std::vector<std::uint8_t>{0xED});
    }
    {
        SSimConfig config;
        config.firmwareVersion = 128;
        config.responseKey = 0x5A;
        config.challengeSeed = 0x3C;
        CProgrammerModel model(config);
        std::vector<std::uint8_t> reply = Send(model, {0xEF});
        ASSERT_EQ(reply, (std::vector<std::uint8_t>{0xEF, 0x3C}));
        std::vector<std::uint8_t> challenges = {reply[1]};
        // The state is checked before each answer, so the switch to the bootloader may come only
        // with the tenth. The first answer is 0x3C ^ 0x5A = 0x66.
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(model.State(), ESimState::kFirmware);
            reply = Send(model, {static_cast<std::uint8_t>(challenges.back() ^ 0x5A)});
            ASSERT_EQ(reply.size(), 1u);
            EXPECT_NE(reply[0], challenges.back()) << "the challenge should vary";
            challenges.push_back(reply[0]);
        }
        EXPECT_EQ(model.State(), ESimState::kBootloader);
        EXPECT_TRUE(model.violations.empty()) << model.violations.front();
    }
    {
        SSimConfig config;
        config.firmwareVersion = 120;
        CProgrammerModel model(config);
        EXPECT_TRUE(Send(model, {0xEF}).empty());
        ASSERT_EQ(model.violations.size(), 1u);
        EXPECT_EQ(model.State(), ESimState::kFirmware);
    }
}
