// The socket road's set-up exchanges: one reply cell for all of them, never cleared, a failed
// exchange that is no error, and the records the phases take.

#include <gtest/gtest.h>

#include "socket_fixture.h"
#include "update/device_link.h"

namespace {

const std::vector<std::uint8_t> kFail = {0xFF, 0xFF, 0xFF, 0xFF};   // a failed read

struct SSetupCase {
    const char* name;
    std::vector<std::vector<std::uint8_t>> replies;
    std::string afterFirstBlock;   // the trace from the first parameter block's answer on
};

// Failures name the case, not its bytes.
void PrintTo(const SSetupCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string Block1()
{
    return WriteEntry(FirmwareImage::firstParameterBlock, kFirstParameterBlockSize);
}
std::string Block2()
{
    return WriteEntry(FirmwareImage::secondParameterBlock, kSecondParameterBlockSize);
}

const std::string kStart = "status:Upgrading.... please wait! PurgeOutput PurgeInput W[88] ";

class SocketSetupTest : public testing::TestWithParam<SSetupCase> {};

}   // namespace

TEST_P(SocketSetupTest, Trace)
{
    const SSetupCase& c = GetParam();
    CRecorder recorder;
    // What the other road leaves behind; the socket road must put its own values in.
    FirmwareImage::addressRecord.start = 512;
    FirmwareImage::workingCount = 16128;
    for (const auto& reply : c.replies) {
        if (reply == kFail)
            recorder.FailRead();
        else
            recorder.Reply(reply);
    }
    CDeviceLink link(&recorder, &recorder);
    EXPECT_FALSE(link.SocketUpgrade());

    std::string expected = c.afterFirstBlock;
    for (const auto& [marker, entry] : {std::pair{"<block1>", Block1()}, {"<block2>", Block2()}})
        if (const auto at = expected.find(marker); at != std::string::npos)
            expected.replace(at, std::string(marker).size(), entry);
    EXPECT_EQ(recorder.Trace(), kStart + expected);
    EXPECT_EQ(FirmwareImage::addressRecord.start, 0);
    EXPECT_EQ(FirmwareImage::workingCount, FirmwareImage::addressRecord.end);
}

// Silence at each step finds the previous step's answer in the cell, which never passes.
INSTANTIATE_TEST_SUITE_P(
    Table, SocketSetupTest,
    testing::Values(
        SSetupCase{"Silent", {}, "R1[] box16:Communication error 5a status:Communication error 5!"},
        SSetupCase{"WrongHello",
                   {{0xAA}},
                   "R1[AA] box16:Communication error 5a status:Communication error 5!"},
        SSetupCase{"SilentAfterHello",
                   {{0xAB}},
                   "R1[AB] W[81] R1[] box16:Communication error 5b status:Communication error 5!"},
        SSetupCase{"SilentAfterEcho81",
                   {{0xAB}, {0x81}},
                   "R1[AB] W[81] R1[81] <block1> R1[] box16:Communication error 5c "
                   "status:Communication error 5!"},
        SSetupCase{"SilentAfterFirstBlock",
                   {{0xAB}, {0x81}, {0x00}},
                   "R1[AB] W[81] R1[81] <block1> R1[00] W[82] R1[] box16:Communication error 5d "
                   "status:Communication error 5!"},
        SSetupCase{"SilentAfterEcho82",
                   {{0xAB}, {0x81}, {0x00}, {0x82}},
                   "R1[AB] W[81] R1[81] <block1> R1[00] W[82] R1[82] <block2> R1[] "
                   "box16:Communication error 5e status:Communication error 5!"},
        SSetupCase{"FirstBlockRefused",
                   {{0xAB}, {0x81}, {0x01}},
                   "R1[AB] W[81] R1[81] <block1> R1[01] box16:Communication error 5c "
                   "status:Communication error 5!"},
        // Failed reads are no error: the cell keeps 0xAB through them, and the later steps
        // pass on their own answers. The first phase then meets the silence.
        SSetupCase{"FailedExchangesAreNoError",
                   {{0xAB}, kFail, kFail, {0x82}, {0x00}},
                   "R1[AB] W[81] R1! <block1> R1! W[82] R1[82] <block2> R1[00] W[8F] R2[] W[51] "
                   "R1[] box16:Communication error e2 status:Communication error 6!"},
        // Whatever comes after 0x8F, or nothing, is accepted.
        SSetupCase{"Answer8FTwoBytes",
                   {{0xAB}, {0x81}, {0x00}, {0x82}, {0x00}, {0x12, 0x34}},
                   "R1[AB] W[81] R1[81] <block1> R1[00] W[82] R1[82] <block2> R1[00] W[8F] R2[12 "
                   "34] W[51] R1[] box16:Communication error e2 status:Communication error 6!"},
        SSetupCase{"Answer8FOneByte",
                   {{0xAB}, {0x81}, {0x00}, {0x82}, {0x00}, {0xFF}},
                   "R1[AB] W[81] R1[81] <block1> R1[00] W[82] R1[82] <block2> R1[00] W[8F] R2[FF] "
                   "W[51] R1[] box16:Communication error e2 status:Communication error 6!"},
        SSetupCase{"Answer8FFails",
                   {{0xAB}, {0x81}, {0x00}, {0x82}, {0x00}, kFail},
                   "R1[AB] W[81] R1[81] <block1> R1[00] W[82] R1[82] <block2> R1[00] W[8F] R2! "
                   "W[51] R1[] box16:Communication error e2 status:Communication error 6!"}),
    [](const testing::TestParamInfo<SSetupCase>& info) { return std::string(info.param.name); });

TEST(SocketSetupTest, WithoutPortPassesTheSetupAndFailsTheFirstPhase)
{
    CRecorder recorder;
    CDeviceLink link(nullptr, &recorder);
    EXPECT_FALSE(link.SocketUpgrade());
    EXPECT_EQ(recorder.Trace(), "status:Upgrading.... please wait! box16:Communication error e1 "
                                "status:Communication error 6!");
    EXPECT_EQ(FirmwareImage::addressRecord.start, 0);
    EXPECT_EQ(FirmwareImage::workingCount, FirmwareImage::addressRecord.end);
}
