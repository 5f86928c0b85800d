// The memory phases of the socket road: what goes on the wire, in which order, and what each
// failure shows.

#include <functional>

#include <gtest/gtest.h>

#include "socket_fixture.h"
#include "update/device_link.h"

namespace {

// One block on the wire: 16 program words of two bytes each. The 0x8000 bytes of the program area
// make 0x8000 / 32 = 1024 blocks.
constexpr std::size_t kBlock = 32;

// Joins the recorded writes from index `from` on. The tests pass 1 to leave out the command byte
// in writes[0], so the result can be compared with WireBytes whatever the size of the single
// writes.
std::vector<std::uint8_t> Concatenated(const std::vector<std::vector<std::uint8_t>>& writes,
                                       std::size_t from)
{
    std::vector<std::uint8_t> all;
    for (std::size_t i = from; i < writes.size(); ++i)
        all.insert(all.end(), writes[i].begin(), writes[i].end());
    return all;
}

}   // namespace

// Only the echo of 'Q' is scripted, so each later read comes back empty. The write still passes,
// because it takes silence after a block, and at the closing byte, as an answer.
TEST(WriteProgramMemoryTest, SendsTheProgramAreaIn1024BlocksHighByteFirst)
{
    CSocketRecords records;
    CRecorder recorder;
    CProgressLog progress(recorder);
    recorder.Reply({'Q'});
    CDeviceLink link(&recorder, &recorder);
    EXPECT_TRUE(link.WriteProgramMemory());

    // This has to be an ASSERT: the checks below index up to writes[1024] and would run past the
    // end if fewer writes were recorded.
    ASSERT_EQ(recorder.writes.size(), 1u + 1024u);
    EXPECT_EQ(recorder.writes[0], std::vector<std::uint8_t>{'Q'});
    for (std::size_t b = 1; b <= 1024; ++b)
        ASSERT_EQ(recorder.writes[b].size(), kBlock) << "block " << b - 1;
    // The image holds the low byte of a word first, and the wire carries the high byte first, so
    // image bytes 0 and 1 go out as 1, 0.
    EXPECT_EQ(recorder.writes[1][0], UsableImage()[1]);
    EXPECT_EQ(recorder.writes[1][1], UsableImage()[0]);
    EXPECT_EQ(Concatenated(recorder.writes, 1), WireBytes(0x0000, 0x8000));
    // Every block waits for its answer; the phase ends on the closing byte.
    EXPECT_EQ(recorder.trace[3], "R32[]");
    EXPECT_EQ(recorder.trace.back(), "R1[]");

    // One report with nothing done yet, then one for each block, so the last one stands at 1024 of
    // 1024.
    ASSERT_EQ(progress.reports.size(), 1u + 1024u);
    EXPECT_EQ(progress.reports.front().phase, EPhase::kProgramWrite);
    EXPECT_EQ(progress.reports.front().done, 0);
    EXPECT_EQ(progress.reports.back().done, 1024);
    EXPECT_EQ(progress.reports.back().total, 1024);
}

// The device answers the first 500 blocks and then falls silent. The write sends the remaining 524
// all the same and returns true without a box. The silence shows when the verify command gets no
// echo, which gives e2.
TEST(WriteProgramMemoryTest, SilenceDuringTheWriteIsOnlyFoundByTheVerifyCommand)
{
    CSocketRecords records;
    CRecorder recorder;
    recorder.Reply({'Q'});
    for (int b = 0; b < 500; ++b)
        recorder.Reply(WireBytes(b * kBlock, kBlock));
    CDeviceLink link(&recorder, &recorder);
    EXPECT_TRUE(link.WriteProgramMemory());
    EXPECT_TRUE(recorder.Boxes().empty());
    EXPECT_EQ(recorder.writes.size(), 1u + 1024u);

    EXPECT_FALSE(link.VerifyProgramMemory());
    EXPECT_EQ(recorder.Boxes(), std::vector<std::string>{"box16:Communication error e2"});
}

// The script is the whole verify dialogue: the echo of 'T', 1024 blocks equal to the image in wire
// order, then the closing byte.
TEST(VerifyProgramMemoryTest, ComparesEveryBlockOfTheProgramArea)
{
    CSocketRecords records;
    CRecorder recorder;
    CProgressLog progress(recorder);
    recorder.Reply({'T'});
    for (int b = 0; b < 1024; ++b)
        recorder.Reply(WireBytes(b * kBlock, kBlock));
    recorder.Reply({0x00});
    CDeviceLink link(&recorder, &recorder);
    EXPECT_TRUE(link.VerifyProgramMemory());
    EXPECT_EQ(recorder.writes.size(), 1u);   // the command only: the blocks come unasked
    EXPECT_EQ(progress.reports.back().phase, EPhase::kProgramVerify);
    EXPECT_EQ(progress.reports.back().done, 1024);
}

// Whole blocks only: a remainder of fewer than 16 words is not sent, and a count below 16
// leaves the command and the closing byte.
class ProgramBlockCountTest : public testing::TestWithParam<std::pair<std::int32_t, std::size_t>> {
};

// Runs both program phases on one link with the same count, so write and verify must agree on how
// many blocks it gives. With 47 words that is 47 / 16 = 2 blocks, or 64 bytes, and the last 15
// words stay out of both phases.
TEST_P(ProgramBlockCountTest, WriteAndVerify)
{
    const auto [workingCount, blocks] = GetParam();
    CSocketRecords records(workingCount);
    CRecorder recorder;
    CDeviceLink link(&recorder, &recorder);
    recorder.Reply({'Q'});
    EXPECT_TRUE(link.WriteProgramMemory());
    EXPECT_EQ(recorder.writes.size(), 1 + blocks);
    EXPECT_EQ(Concatenated(recorder.writes, 1), WireBytes(0, blocks * kBlock));

    // The write has used up its script by now. The verify replies may only be queued here, since
    // the write's own block reads would otherwise consume them. Clearing the writes lets the check
    // below count the verify command alone.
    recorder.writes.clear();
    recorder.Reply({'T'});
    for (std::size_t b = 0; b < blocks; ++b)
        recorder.Reply(WireBytes(b * kBlock, kBlock));
    EXPECT_TRUE(link.VerifyProgramMemory());
    EXPECT_EQ(recorder.writes.size(), 1u);
    EXPECT_TRUE(recorder.Boxes().empty());
}

// The values lie around the block limits: 15 is one word short of a block, 16 is exactly one, and
// 47 is one short of three. Zero and a negative count must both give no blocks.
INSTANTIATE_TEST_SUITE_P(Counts, ProgramBlockCountTest,
                         testing::Values(std::pair{15, 0u}, std::pair{0, 0u}, std::pair{-16, 0u},
                                         std::pair{16, 1u}, std::pair{47, 2u}));

// The data EEPROM area is the 256 bytes of the image from 0x1FF00, sent two at a time and each
// pair answered by a two-byte read. As in the program write, empty answers pass.
TEST(WriteDataEepromTest, Sends128PairsHighByteFirst)
{
    CRecorder recorder;
    CProgressLog progress(recorder);
    recorder.Reply({'i'});
    CDeviceLink link(&recorder, &recorder);
    EXPECT_TRUE(link.WriteDataEeprom());

    ASSERT_EQ(recorder.writes.size(), 1u + 128u);
    EXPECT_EQ(recorder.writes[1],
              (std::vector<std::uint8_t>{UsableImage()[0x1FF01], UsableImage()[0x1FF00]}));
    EXPECT_EQ(Concatenated(recorder.writes, 1), WireBytes(0x1FF00, 256));
    EXPECT_EQ(recorder.trace[3], "R2[]");
    EXPECT_EQ(progress.reports.back().phase, EPhase::kDataEepromWrite);
    EXPECT_EQ(progress.reports.back().total, 128);
}

// The eight bytes come from image offset 0x510, swapped within each pair, and the device returns
// them followed by a ninth byte. The expected order is spelled out by hand here, so it doesn't
// depend on WireBytes.
TEST(WriteEightBytesTest, SendsTheGroupInPairOrderAndAcceptsAnyNinthByte)
{
    const std::uint8_t* image = UsableImage();
    const std::vector<std::uint8_t> group = {image[0x511], image[0x510], image[0x513],
                                             image[0x512], image[0x515], image[0x514],
                                             image[0x517], image[0x516]};
    CRecorder recorder;
    std::vector<std::uint8_t> reply = group;
    reply.push_back(0xC3);
    recorder.Reply({'h'});
    recorder.Reply(reply);
    CDeviceLink link(&recorder, &recorder);
    EXPECT_TRUE(link.WriteEightBytes());
    EXPECT_EQ(recorder.Trace(),
              "W[68] R1[68] " + WriteEntry(group.data(), 8) + " R9[" + Hex(reply.data(), 9) + "]");
}

// A mismatch hidden behind a zero byte is still a mismatch, in both verify phases.
TEST(VerifyBlocksTest, DifferenceAfterAZeroByteIsCaught)
{
    // Both verify phases have the same signature, so a member pointer lets one loop body run them.
    // The offset says which part of the image is patched and answered.
    struct SCase {
        bool (CDeviceLink::*verify)();
        std::uint8_t command;
        std::size_t offset;
        const char* box;
    };
    for (const SCase& c :
         {SCase{&CDeviceLink::VerifyProgramMemory, 'T', 0x0000, "box16:Communication error 7a"},
          SCase{&CDeviceLink::VerifyDataEeprom, 'd', 0x1FF00, "box16:Communication error 9a"}}) {
        CSocketRecords records;
        std::vector<std::uint8_t> block(kBlock, 0x5A);
        block[3] = 0x00;   // on the wire at position 2
        // The patch must be in place before WireBytes builds the reply. Otherwise the reply would
        // differ from the image in many places, and the test would pass without the zero byte
        // playing a part.
        CImagePatch patch(c.offset, block);
        std::vector<std::uint8_t> reply = WireBytes(c.offset, kBlock);
        // Position 20 lies behind the zero at position 2, and 0x5A becomes 0x5B there. A
        // comparison that stopped at a zero byte, as string functions do, would call the blocks
        // equal.
        reply[20] ^= 0x01;
        CRecorder recorder;
        recorder.Reply({c.command});
        recorder.Reply(reply);
        CDeviceLink link(&recorder, &recorder);
        EXPECT_FALSE((link.*c.verify)());
        EXPECT_EQ(recorder.Boxes(), std::vector<std::string>{c.box});
    }
}

// Bytes that never arrive must never match: silence after a run of equal blocks fails.
TEST(VerifyBlocksTest, SilenceAfterARunOfEqualBlocksFails)
{
    // Three blocks of zeros, of which only the first is answered. The second read is empty, so a
    // buffer still holding the first block, or one cleared to zero, would look like a match. The
    // trace must end right there with 7a.
    CSocketRecords records(3 * 16);
    CImagePatch patch(0, std::vector<std::uint8_t>(3 * kBlock, 0x00));
    CRecorder recorder;
    recorder.Reply({'T'});
    recorder.Reply(WireBytes(0, kBlock));
    CDeviceLink link(&recorder, &recorder);
    EXPECT_FALSE(link.VerifyProgramMemory());
    EXPECT_EQ(recorder.Trace(), "W[54] R1[54] R32[" + Hex(WireBytes(0, kBlock).data(), kBlock) +
                                    "] R32[] box16:Communication error 7a");
}

namespace {

// One scripted failure per row: the phase runs against the script and shows exactly `boxes`.
struct SPhaseFailure {
    // Also used as the test's name, so it must be unique in the table and consist of letters and
    // digits.
    const char* name;
    bool (CDeviceLink::*phase)();
    // Queues the replies before the phase starts. Reads beyond the end of the script come back
    // empty, which is silence and not a failed read.
    std::function<void(CRecorder&)> script;
    // Just the codes, such as "7a"; the test puts the common text in front. At least one is
    // needed, because the test compares the last trace entry with the last box.
    std::vector<std::string> boxes;
};

// Failures name the case, not its bytes.
void PrintTo(const SPhaseFailure& c, std::ostream* os)
{
    *os << c.name;
}

// Queues `count` matching blocks from an image offset on. The command echo before them and the
// closing byte after them are left to the caller.
void GoodBlocks(CRecorder& recorder, std::size_t offset, int count)
{
    for (int b = 0; b < count; ++b)
        recorder.Reply(WireBytes(offset + b * kBlock, kBlock));
}

// The eight bytes WriteEightBytes sends, in wire order and without the ninth byte of the reply.
std::vector<std::uint8_t> Group()
{
    return WireBytes(0x510, 8);
}

class PhaseFailureTest : public testing::TestWithParam<SPhaseFailure> {};

}   // namespace

TEST_P(PhaseFailureTest, ShowsItsOwnBox)
{
    const SPhaseFailure& c = GetParam();
    CSocketRecords records(16);   // one program block keeps the scripts short
    CRecorder recorder;
    c.script(recorder);
    CDeviceLink link(&recorder, &recorder);
    EXPECT_FALSE((link.*c.phase)());
    std::vector<std::string> expected;
    for (const auto& box : c.boxes)
        expected.push_back("box16:Communication error " + box);
    EXPECT_EQ(recorder.Boxes(), expected);
    EXPECT_EQ(recorder.trace.back(), expected.back()) << "nothing may follow the failure";
}

// Each row stops one phase at one point. A failed read of the echo gives e1, and a wrong or
// missing echo e2. In codes 6 to 9 the letter a stands for the data transfer and b for the closing
// byte. For the eight-byte group, 10a is a failed read and 10b a reply that doesn't match.
INSTANTIATE_TEST_SUITE_P(
    Table, PhaseFailureTest,
    testing::Values(
        SPhaseFailure{"QNoEcho",
                      &CDeviceLink::WriteProgramMemory,
                      [](CRecorder& r) { r.Reply({'q'}); },
                      {"e2"}},
        SPhaseFailure{"QBlockFails",
                      &CDeviceLink::WriteProgramMemory,
                      [](CRecorder& r) {
                          r.Reply({'Q'});
                          // A failed read ends the write, whereas an empty one would let it go on
                          // to the next step.
                          r.FailRead();
                      },
                      {"6a"}},
        SPhaseFailure{"QClosingFails",
                      &CDeviceLink::WriteProgramMemory,
                      [](CRecorder& r) {
                          r.Reply({'Q'});
                          // The empty answer passes the single block, so the failure falls on the
                          // closing byte.
                          r.Reply({});
                          r.FailRead();
                      },
                      {"6b"}},
        SPhaseFailure{"TBlockFails",
                      &CDeviceLink::VerifyProgramMemory,
                      [](CRecorder& r) {
                          r.Reply({'T'});
                          r.FailRead();
                      },
                      {"7a"}},
        SPhaseFailure{"TBlockDiffers",
                      &CDeviceLink::VerifyProgramMemory,
                      [](CRecorder& r) {
                          r.Reply({'T'});
                          auto block = WireBytes(0, kBlock);
                          // Changes one bit in the last of the 32 bytes, so the comparison has to
                          // reach the end of the block.
                          block[31] ^= 0x80;
                          r.Reply(block);
                      },
                      {"7a"}},
        SPhaseFailure{"TShortBlock",
                      &CDeviceLink::VerifyProgramMemory,
                      [](CRecorder& r) {
                          r.Reply({'T'});
                          auto block = WireBytes(0, kBlock);
                          // The 31 bytes that do arrive are all right; the missing one alone makes
                          // the block fail.
                          block.pop_back();
                          r.Reply(block);
                      },
                      {"7a"}},
        SPhaseFailure{"TClosingFails",
                      &CDeviceLink::VerifyProgramMemory,
                      [](CRecorder& r) {
                          r.Reply({'T'});
                          GoodBlocks(r, 0, 1);
                          r.FailRead();
                      },
                      {"7b"}},
        SPhaseFailure{"IPairFails",
                      &CDeviceLink::WriteDataEeprom,
                      [](CRecorder& r) {
                          r.Reply({'i'});
                          // Lets the first pair pass on silence, so the failed read hits the
                          // second.
                          r.Reply({});
                          r.FailRead();
                      },
                      {"8a"}},
        SPhaseFailure{"IClosingFails",
                      &CDeviceLink::WriteDataEeprom,
                      [](CRecorder& r) {
                          r.Reply({'i'});
                          // All 128 pairs need an answer although the records hold a count of 16:
                          // that count limits the program phases, not the EEPROM ones.
                          for (int p = 0; p < 128; ++p)
                              r.Reply({});
                          r.FailRead();
                      },
                      {"8b"}},
        SPhaseFailure{
            "DNoEcho", &CDeviceLink::VerifyDataEeprom, [](CRecorder& r) { r.FailRead(); }, {"e1"}},
        SPhaseFailure{"DBlockDiffers",
                      &CDeviceLink::VerifyDataEeprom,
                      [](CRecorder& r) {
                          r.Reply({'d'});
                          // Seven good blocks cover 0x1FF00 to 0x1FFDF. The difference then sits
                          // in the eighth and last block, at 0x1FFE0, which shows that the verify
                          // runs to the end of the area.
                          GoodBlocks(r, 0x1FF00, 7);
                          auto last = WireBytes(0x1FFE0, kBlock);
                          last[0] ^= 0x01;
                          r.Reply(last);
                      },
                      {"9a"}},
        SPhaseFailure{"DClosingFails",
                      &CDeviceLink::VerifyDataEeprom,
                      [](CRecorder& r) {
                          r.Reply({'d'});
                          GoodBlocks(r, 0x1FF00, 8);
                          r.FailRead();
                      },
                      {"9b"}},
        SPhaseFailure{"HGroupFails",
                      &CDeviceLink::WriteEightBytes,
                      [](CRecorder& r) {
                          r.Reply({'h'});
                          r.FailRead();
                      },
                      {"10a"}},
        SPhaseFailure{"HGroupDiffers",
                      &CDeviceLink::WriteEightBytes,
                      [](CRecorder& r) {
                          r.Reply({'h'});
                          auto reply = Group();
                          // The last of the eight compared bytes is changed. The ninth is still
                          // added, so the reply has its full length and the mismatch is the sole
                          // reason for 10b.
                          reply[7] ^= 0x01;
                          reply.push_back(0x00);
                          r.Reply(reply);
                      },
                      {"10b"}},
        SPhaseFailure{"HGroupSilent",
                      &CDeviceLink::WriteEightBytes,
                      [](CRecorder& r) { r.Reply({'h'}); },
                      {"10b"}},
        SPhaseFailure{
            "NineFails", &CDeviceLink::ReadNineBytes, [](CRecorder& r) { r.FailRead(); }, {"11a"}}),
    [](const testing::TestParamInfo<SPhaseFailure>& info) { return std::string(info.param.name); });

// Silence is no failure of the nine-byte read: its bytes are not judged.
TEST(ReadNineBytesTest, AcceptsAnythingThatDoesNotFail)
{
    CRecorder recorder;
    CDeviceLink link(&recorder, &recorder);
    EXPECT_TRUE(link.ReadNineBytes());
    // Queued after the first call, so that call meets silence and the second gets three bytes of
    // nine. Both pass, and the trace shows that nothing is written before either read.
    recorder.Reply({1, 2, 3});
    EXPECT_TRUE(link.ReadNineBytes());
    EXPECT_EQ(recorder.Trace(), "R9[] R9[01 02 03]");
}
