// The bootloader entry, plain and with the challenge, as exact traces.

#include <gtest/gtest.h>

#include "image/firmware_image.h"
#include "tests/support/recorder.h"
#include "update/device_link.h"

namespace {

// A scripted read: bytes, or a failed read.
struct SRead {
    std::vector<std::uint8_t> bytes;
    bool fail = false;
};
const SRead kFailedRead{{}, true};

struct SEntryCase {
    const char* name;
    bool challenge;
    std::vector<SRead> reads;   // unscripted reads are silent
    bool result;
    std::vector<std::string> boxes;
    std::vector<std::uint8_t> keyed;   // the bytes the answers must be made from, in order
    bool paused;                       // the 500 ms pause before the return
};

void PrintTo(const SEntryCase& c, std::ostream* os)
{
    *os << c.name;
}

class EnterBootloaderTest : public testing::TestWithParam<SEntryCase> {};

}   // namespace

TEST_P(EnterBootloaderTest, Trace)
{
    const SEntryCase& c = GetParam();
    CRecorder recorder;
    for (const SRead& read : c.reads) {
        if (read.fail)
            recorder.FailRead();
        else
            recorder.Reply(read.bytes);
    }
    CDeviceLink link(&recorder, &recorder);
    EXPECT_EQ(link.EnterBootloader(c.challenge), c.result);

    std::vector<std::vector<std::uint8_t>> expected = {{0xEF}};
    for (const std::uint8_t byte : c.keyed)
        expected.push_back({static_cast<std::uint8_t>(byte ^ BootloaderResponseKey())});
    EXPECT_EQ(recorder.writes, expected);
    EXPECT_EQ(recorder.Boxes(), c.boxes);
    const std::string sleep = "sleep(500)";
    EXPECT_EQ(recorder.trace.back() == sleep, c.paused) << recorder.Trace();
    EXPECT_EQ(recorder.Trace().find(sleep) != std::string::npos, c.paused) << recorder.Trace();
}

INSTANTIATE_TEST_SUITE_P(
    Table, EnterBootloaderTest,
    testing::Values(
        SEntryCase{"PlainEcho", false, {{{0xEF}}}, true, {}, {}, true},
        SEntryCase{"PlainSilent", false, {}, false, {"box16:Communication error e2"}, {}, false},
        SEntryCase{"PlainOtherByte",
                   false,
                   {{{0xED}}},
                   false,
                   {"box16:Communication error e2"},
                   {},
                   false},
        SEntryCase{"PlainFailedRead",
                   false,
                   {kFailedRead},
                   false,
                   {"box16:Communication error e1"},
                   {},
                   false},
        // Each answer is made from the byte last received; the tenth reply makes no answer.
        SEntryCase{"Challenge",
                   true,
                   {{{0xEF, 0x3C}},
                    {{0x01}},
                    {{0x02}},
                    {{0x03}},
                    {{0x04}},
                    {{0x05}},
                    {{0x06}},
                    {{0x07}},
                    {{0x08}},
                    {{0x09}},
                    {{0xA0}}},
                   true,
                   {},
                   {0x3C, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09},
                   true},
        SEntryCase{"ChallengeOpeningNotEcho", true, {{{0xED, 0x3C}}}, false, {}, {}, false},
        SEntryCase{"ChallengeSilent", true, {}, false, {}, {}, false},
        SEntryCase{"ChallengeOpeningFails",
                   true,
                   {kFailedRead},
                   false,
                   {"box16:Communication error e1"},
                   {},
                   false},
        // A failed round stops at once: the answers after it are never sent.
        SEntryCase{"ChallengeRoundFails",
                   true,
                   {{{0xEF, 0x3C}}, {{0x11}}, {{0x22}}, kFailedRead},
                   false,
                   {"box16:Communication error e11"},
                   {0x3C, 0x11, 0x22},
                   false},
        // Silence in a round goes unnoticed: the cell keeps its byte (first the opening echo),
        // the answers go on from it, and the entry reports success.
        SEntryCase{"ChallengeSilentRounds",
                   true,
                   {{{0xEF, 0x3C}},
                    {},
                    {{0x22}},
                    {},
                    {{0x44}},
                    {{0x55}},
                    {{0x66}},
                    {{0x77}},
                    {{0x88}},
                    {{0x99}}},
                   true,
                   {},
                   {0x3C, 0xEF, 0x22, 0x22, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99},
                   true},
        // The opening reply's challenge byte missing: the first answer is made from zero.
        SEntryCase{"ChallengeOpeningShort",
                   true,
                   {{{0xEF}}},
                   true,
                   {},
                   {0x00, 0xEF, 0xEF, 0xEF, 0xEF, 0xEF, 0xEF, 0xEF, 0xEF, 0xEF},
                   true}),
    [](const testing::TestParamInfo<SEntryCase>& info) { return std::string(info.param.name); });

TEST(EnterBootloaderTest, ChallengeReadsTwelveBytes)
{
    CRecorder recorder;
    recorder.Reply({0xEF, 0x3C});
    for (int i = 0; i < 10; ++i)
        recorder.Reply({static_cast<std::uint8_t>(i)});
    CDeviceLink link(&recorder, &recorder);
    ASSERT_TRUE(link.EnterBootloader(true));
    int reads = 0;
    for (const auto& entry : recorder.trace)
        if (entry.rfind("R", 0) == 0)
            reads += std::stoi(entry.substr(1));
    EXPECT_EQ(reads, 12);
}
