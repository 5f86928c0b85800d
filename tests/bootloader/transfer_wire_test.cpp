// The transfer on the wire: every frame and request of a good transfer, byte for byte.

#include <algorithm>
#include <numeric>
#include <set>

#include <gtest/gtest.h>

#include "bootloader/bootloader_version.h"
#include "tests/bootloader/bootloader_fixtures.h"
#include "update/device_link.h"

namespace {

// The sum is taken in unsigned arithmetic and cut to its low eight bits. A request that carries
// its right checksum sums to zero: FB 00 02 00 03 adds up to 0x100, which is cut to 00.
std::uint8_t Sum(const std::vector<std::uint8_t>& bytes)
{
    return static_cast<std::uint8_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

// The address follows the command in three bytes, lowest first, so command EB with address 0x7FC0
// becomes EB C0 7F 00. Bits above the 24th are dropped.
std::vector<std::uint8_t> Head(std::uint8_t command, std::uint32_t address)
{
    return {command, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8),
            static_cast<std::uint8_t>(address >> 16)};
}

// One phase's requests: `count` of them from writes[first] on, block b at address
// `firstAddress` + 64·b; write frames carry image bytes from `imageBase` + that address.
void ExpectPhase(const std::vector<std::vector<std::uint8_t>>& writes, std::size_t first,
                 std::size_t count, std::uint8_t command, std::uint32_t firstAddress,
                 std::size_t imageBase, bool frames)
{
    // A failed ASSERT leaves this helper but not the test that called it, so the phases after it
    // are still checked.
    for (std::size_t b = 0; b < count; ++b) {
        const auto& w = writes.at(first + b);
        const std::uint32_t address = firstAddress + static_cast<std::uint32_t>(64 * b);
        // 69 is a command byte, three address bytes, 64 data bytes and a checksum; 5 is the same
        // without the data. The size is asserted because the ranges below would run past the end
        // of a shorter request.
        ASSERT_EQ(w.size(), frames ? 69u : 5u) << "request " << first + b;
        EXPECT_EQ(std::vector<std::uint8_t>(w.begin(), w.begin() + 4), Head(command, address))
            << Hex(w.data(), 4);
        // Program memory addresses are image offsets as they stand (base 0). EEPROM addresses
        // start at zero, so EEPROM block 1 at address 0x40 must carry the image bytes from
        // 0x1FF40.
        if (frames) {
            EXPECT_EQ(std::vector<std::uint8_t>(w.begin() + 4, w.begin() + 68),
                      ImageBytes(imageBase + address, 64))
                << "block at " << address;
        }
        EXPECT_EQ(Sum(w), 0) << "checksum of " << Hex(w.data(), 4);
    }
}

}   // namespace

TEST(TransferWireTest, GoodTransferSendsEveryBlockOnceInOrder)
{
    // The recorder stands on both sides of the link, so its one trace holds transfers, pauses and
    // status texts in the order they happened.
    CRecorder recorder;
    ScriptGoodTransfer(recorder);
    CDeviceLink link(&recorder, &recorder);
    ASSERT_TRUE(link.BootloaderUpgrade()) << recorder.Trace().substr(0, 400);

    const auto& w = recorder.writes;
    // The version request, 504 writes, 504 verifies, four EEPROM writes, four EEPROM verifies and
    // the closing E7 make 1018 requests. The fixed indexes below, up to 1017, depend on this
    // count, so it is asserted first.
    ASSERT_EQ(w.size(), 1u + 504 + 504 + 4 + 4 + 1);
    EXPECT_EQ(w[0], std::vector<std::uint8_t>{0xE5});
    // 504 blocks of 64 bytes are 0x7E00 bytes, so the phase covers 0x200 up to, but not including,
    // 0x8000. Nothing below 0x200 is written.
    ExpectPhase(w, 1, 504, 0xEB, 0x200, 0, true);
    ExpectPhase(w, 505, 504, 0xFB, 0x200, 0, false);
    ExpectPhase(w, 1009, 4, 0xEA, 0x00, 0x1FF00, true);
    ExpectPhase(w, 1013, 4, 0xFA, 0x00, 0x1FF00, false);
    EXPECT_EQ(w[1017], std::vector<std::uint8_t>{0xE7});

    // The literal forms, as a programmer's documentation would show them.
    EXPECT_EQ(Hex(w[1].data(), 4), "EB 00 02 00");
    // Request 504 is block 503, the last program write: 0x200 + 64·503 = 0x7FC0.
    EXPECT_EQ(Hex(w[504].data(), 4), "EB C0 7F 00");
    EXPECT_EQ(std::vector<std::uint8_t>(w[504].begin() + 4, w[504].begin() + 68),
              ImageBytes(0x7FC0, 64));
    EXPECT_EQ(Hex(w[505].data(), 5), "FB 00 02 00 03");
    EXPECT_EQ(Hex(w[1013].data(), 5), "FA 00 00 00 06");
    // FA + 40 is 0x13A, whose low byte 3A needs C6 to reach 0x100. The carry out of the low byte
    // is dropped.
    EXPECT_EQ(Hex(w[1014].data(), 5), "FA 40 00 00 C6");
    EXPECT_EQ(Hex(w[1015].data(), 5), "FA 80 00 00 86");
    EXPECT_EQ(Hex(w[1016].data(), 5), "FA C0 00 00 46");

    const std::string trace = recorder.Trace();
    const std::string head =
        "PurgeOutput PurgeInput status:Upgrading.... please wait! W[E5] R3[31 38 30] sleep(50) W[";
    // The compared head stops at the opening bracket of the first write frame, whose bytes are
    // checked above. 31 38 30 is the version answer "180" in ASCII.
    EXPECT_EQ(trace.substr(0, head.size()), head);
    EXPECT_NE(trace.find("R66["), std::string::npos);
    EXPECT_EQ(trace.find("R65["), std::string::npos);
    const std::string tail = "W[E7] R1[E7] status:Upgrade completed!";
    EXPECT_EQ(trace.substr(trace.size() - tail.size()), tail);
    EXPECT_TRUE(recorder.Boxes().empty());
    EXPECT_EQ(FirmwareImage::addressRecord.start, 512);
    // 504 blocks of 64 bytes are 32256 bytes, and the count left behind is half of that.
    EXPECT_EQ(FirmwareImage::workingCount, 16128);
}

TEST(TransferWireTest, PausesLieOnlyBetweenPhases)
{
    CRecorder recorder;
    ScriptGoodTransfer(recorder);
    CDeviceLink link(&recorder, &recorder);
    link.BootloaderUpgrade();
    std::vector<std::string> pauses;   // each pause with the request that follows it
    // Stopping one entry early keeps trace[i + 1] in range, also for an empty trace. A pause
    // between two blocks of one phase would add an entry to the list and fail the comparison.
    for (std::size_t i = 0; i + 1 < recorder.trace.size(); ++i)
        if (recorder.trace[i].rfind("sleep(", 0) == 0)
            pauses.push_back(recorder.trace[i] + " " + recorder.trace[i + 1].substr(0, 4));
    EXPECT_EQ(pauses,
              (std::vector<std::string>{"sleep(50) W[EB", "sleep(50) W[FB", "sleep(50) W[EA",
                                        "sleep(50) W[FA", "sleep(100) W[E7"}));
}

TEST(TransferWireTest, AllZeroBlockHasChecksum13)
{
    // Block 0 is the one at 0x200, so with this patch its frame has nothing but the command and
    // the address to add up.
    const CImagePatch zeros(0x200, Filled(64, 0x00));
    CRecorder recorder;
    // One answer is queued for each frame, because three missing in a row would end the phase
    // early.
    for (int b = 0; b < 504; ++b)
        recorder.Reply({0x00});   // any answer: it is not judged
    CDeviceLink link(&recorder, &recorder);
    // The write phase is called here without the rest of the upgrade, so the test sets the start
    // address itself, to the value a whole transfer leaves.
    FirmwareImage::addressRecord.start = 512;
    ASSERT_TRUE(link.WriteFlashBlocks());
    ASSERT_EQ(recorder.writes.size(), 504u);
    // Byte 68 is the last of the 69. EB + 02 is ED, and 0x100 - ED is 13.
    EXPECT_EQ(recorder.writes[0][68], 0x13);
}

TEST(TransferWireTest, VerifyReplyLengthFollowsBootloaderVersion)
{
    for (const std::string version : {"180", "181"}) {
        CRecorder recorder;
        ScriptGoodTransfer(recorder, version);
        CDeviceLink link(&recorder, &recorder);
        ASSERT_TRUE(link.BootloaderUpgrade()) << version;
        const std::string trace = recorder.Trace();
        // Version 181 sends one byte after the 64 of the block and version 180 sends two, hence
        // reads of 65 and 66.
        const std::string asked = version == "181" ? "R65[" : "R66[";
        std::size_t count = 0;
        for (auto at = trace.find(asked); at != std::string::npos; at = trace.find(asked, at + 1))
            ++count;
        // 504 program blocks and four EEPROM blocks are read back, so both verify phases must
        // follow the version.
        EXPECT_EQ(count, 508u) << version;
    }
}

namespace {

struct SQuietCase {
    const char* name;
    std::set<std::size_t> flashLost;    // program write frames whose answer never comes
    std::set<std::size_t> eepromLost;   // the same for the EEPROM write frames
    std::size_t flashFrames;            // program write frames sent in all
    std::size_t eepromFrames;
    std::vector<std::string> boxes;
    std::string lastStatus;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of a dump of its
// bytes.
void PrintTo(const SQuietCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuietWriteAnswersTest : public testing::TestWithParam<SQuietCase> {};

std::size_t FramesSent(const CRecorder& recorder, std::uint8_t command)
{
    // The size test keeps out anything that is not a full write frame.
    return static_cast<std::size_t>(
        std::count_if(recorder.writes.begin(), recorder.writes.end(),
                      [command](const auto& w) { return w.size() == 69 && w[0] == command; }));
}

}   // namespace

// A write frame's answer is never judged for what it holds, but three in a row that never came
// are a programmer gone quiet: the phase ends there, as a failed exchange ends it. Each write
// phase counts its own answers.
TEST_P(QuietWriteAnswersTest, ThreeMissingInARowEndTheWritePhase)
{
    const SQuietCase& c = GetParam();
    CRecorder recorder;
    recorder.ReplyText("180");
    // An empty reply stands for an answer that never came. 0x5A is arbitrary, since the content of
    // a write answer is not judged.
    const auto answers = [&](std::size_t frames, const std::set<std::size_t>& lost) {
        for (std::size_t b = 0; b < frames; ++b)
            recorder.Reply(lost.count(b) ? std::vector<std::uint8_t>{}
                                         : std::vector<std::uint8_t>{0x5A});
    };
    // Replies are used up in the order they are queued, so this order must be that of the phases.
    // When a phase ends early, the rest simply stay in the queue.
    answers(504, c.flashLost);
    for (std::size_t b = 0; b < 504; ++b)
        recorder.Reply(VerifyReply(0x200 + 64 * b, 2));
    answers(4, c.eepromLost);
    for (std::size_t b = 0; b < 4; ++b)
        recorder.Reply(VerifyReply(0x1FF00 + 64 * b, 2));
    recorder.Reply({0xE7});
    CDeviceLink link(&recorder, &recorder);
    // The expected return value follows from the last status, so a table row cannot contradict
    // itself.
    const bool completes = c.lastStatus == "Upgrade completed!";
    EXPECT_EQ(link.BootloaderUpgrade(), completes);

    EXPECT_EQ(FramesSent(recorder, 0xEB), c.flashFrames);
    EXPECT_EQ(FramesSent(recorder, 0xEA), c.eepromFrames);
    EXPECT_EQ(recorder.Boxes(), c.boxes);
    EXPECT_EQ(recorder.Statuses().back(), c.lastStatus);
    // A last request of 69 bytes is a write frame; a verify request has five bytes and E7 is one.
    if (!completes) {   // nothing is asked after the third silent answer
        EXPECT_EQ(recorder.writes.back().size(), 69u);
    }
}

// Frames are counted from 0, so losing 10, 11 and 12 means 13 were sent. In TwoMissingTwice the
// answer to frame 2 starts the count again. Losing 502, 503 and then EEPROM frame 0 would make
// three if the count carried over between phases. In the last case all four EEPROM frames are out
// when the third silence comes, and the phase must still fail.
INSTANTIATE_TEST_SUITE_P(
    Table, QuietWriteAnswersTest,
    testing::Values(SQuietCase{"SilentFromTheFirstFrame",
                               {0, 1, 2},
                               {},
                               3,
                               0,
                               {"box16:Communication error 14a"},
                               "Communication error 14!"},
                    SQuietCase{"SilentFromFrame10",
                               {10, 11, 12},
                               {},
                               13,
                               0,
                               {"box16:Communication error 14a"},
                               "Communication error 14!"},
                    SQuietCase{"OneMissing", {1}, {}, 504, 4, {}, "Upgrade completed!"},
                    SQuietCase{"TwoMissingInARow", {1, 2}, {}, 504, 4, {}, "Upgrade completed!"},
                    SQuietCase{
                        "TwoMissingTwice", {0, 1, 3, 4}, {}, 504, 4, {}, "Upgrade completed!"},
                    SQuietCase{"TwoAtTheFlashEndOneAtTheEepromStart",
                               {502, 503},
                               {0},
                               504,
                               4,
                               {},
                               "Upgrade completed!"},
                    SQuietCase{"EepromSilentFromTheFirstFrame",
                               {},
                               {0, 1, 2},
                               504,
                               3,
                               {"box16:Communication error 16a"},
                               "Communication error 16!"},
                    SQuietCase{"EepromSilentToTheLastFrame",
                               {},
                               {1, 2, 3},
                               504,
                               4,
                               {"box16:Communication error 16a"},
                               "Communication error 16!"}),
    [](const testing::TestParamInfo<SQuietCase>& info) { return std::string(info.param.name); });
