// Transact, SendCommand and ShowStatus: the primitives every exchange rests on.

#include <gtest/gtest.h>

#include "tests/support/recorder.h"
#include "update/device_link.h"

// Without a port the exchange fails before anything happens: the reply cell keeps its 0x42, and
// the empty trace shows that no text or box appeared either.
TEST(TransactTest, WithoutPortFailsAndTouchesNothing)
{
    CRecorder recorder;
    CDeviceLink link(nullptr, &recorder);
    std::uint8_t cell = 0x42;
    const std::uint8_t request = 0x51;
    EXPECT_FALSE(link.Transact(&cell, 1, &request, 1));
    EXPECT_EQ(cell, 0x42);
    EXPECT_TRUE(recorder.trace.empty());
}

TEST(TransactTest, RequestOnlyWritesAndReplyOnlyReads)
{
    CRecorder recorder;
    {
        // The inner scope destroys the link before the trace is compared, which is where the final
        // "Close" comes from.
        CDeviceLink link(&recorder, &recorder);
        const std::uint8_t request[2] = {0x80, 0x0F};
        EXPECT_TRUE(link.Transact(nullptr, 0, request, 2));
        recorder.Reply({0x11, 0x22});
        std::uint8_t reply[2] = {};
        EXPECT_TRUE(link.Transact(reply, 2, nullptr, 0));
        EXPECT_EQ(reply[1], 0x22);
        // Valid pointers with zero lengths still succeed, and the trace goes straight from the R2
        // entry to "Close".
        EXPECT_TRUE(link.Transact(reply, 0, request, 0));   // zero lengths: nothing at all
    }
    EXPECT_EQ(recorder.Trace(), "W[80 0F] R2[11 22] Close");
}

// One byte arrives where three were asked for, and the result is still true. A caller cannot tell
// a short reply from the return value, so it has to preset the buffer and look at the contents.
TEST(TransactTest, ShortReplyIsNoFailureAndKeepsPresetBytes)
{
    // Declared before the link so that it outlives it: the link's destructor closes this port.
    CRecorder recorder;
    CDeviceLink link(&recorder, &recorder);
    recorder.Reply({0x31});
    std::uint8_t reply[3] = {0xAA, 0xBB, 0xCC};
    const std::uint8_t request = 0xE5;
    EXPECT_TRUE(link.Transact(reply, 3, &request, 1));
    EXPECT_EQ(reply[0], 0x31);
    EXPECT_EQ(reply[1], 0xBB);
    EXPECT_EQ(reply[2], 0xCC);
}

TEST(TransactTest, FailedWriteStillReadsAndFails)
{
    CRecorder recorder;
    CDeviceLink link(&recorder, &recorder);
    recorder.FailNextWrite();
    recorder.Reply({0x01});
    std::uint8_t reply = 0;
    const std::uint8_t request = 0xEE;
    // The failed write does not cut the exchange short: the scripted 0x01 is still read, and the
    // result is false all the same.
    EXPECT_FALSE(link.Transact(&reply, 1, &request, 1));
    EXPECT_EQ(recorder.Trace(), "W![EE] R1[01]");
    // Now the write succeeds and the read fails, which is enough for false.
    recorder.FailRead();
    EXPECT_FALSE(link.Transact(&reply, 1, &request, 1));
}

// One row: the command sent, how the programmer reacts, the expected result and the expected box
// text without its "box16:" prefix.
struct SSendCommandCase {
    std::uint8_t command;
    enum { kEcho, kSilent, kOther, kWriteFails } programmer;
    bool ok;
    const char* box;   // nullptr: no box
};

class SendCommandTest : public testing::TestWithParam<SSendCommandCase> {};

// A command succeeds when its own byte comes back. A missing or different echo gives e2, a failed
// write e1, and a failure shows exactly one box.
TEST_P(SendCommandTest, EchoRule)
{
    const SSendCommandCase c = GetParam();
    CRecorder recorder;
    CDeviceLink link(&recorder, &recorder);
    switch (c.programmer) {
    case SSendCommandCase::kEcho:
        recorder.Reply({c.command});
        break;
    case SSendCommandCase::kSilent:
        break;
    case SSendCommandCase::kOther:
        // Flipping one bit guarantees a wrong echo: 0xE7 is answered with 0xA7.
        recorder.Reply({std::uint8_t(c.command ^ 0x40)});
        break;
    case SSendCommandCase::kWriteFails:
        recorder.FailNextWrite();
        break;
    }
    EXPECT_EQ(link.SendCommand(c.command), c.ok);
    const auto boxes = recorder.Boxes();
    if (c.box) {
        // ASSERT ends the test here, so boxes[0] is not reached when no box was shown.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], std::string("box16:") + c.box);
    } else {
        EXPECT_TRUE(boxes.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SendCommandTest,
    testing::Values(
        SSendCommandCase{0x51, SSendCommandCase::kEcho, true, nullptr},
        SSendCommandCase{0x00, SSendCommandCase::kEcho, true, nullptr},
        // The cell is pre-set to 1 for 0x00 and 0 for anything else, so silence never echoes.
        SSendCommandCase{0x00, SSendCommandCase::kSilent, false, "Communication error e2"},
        SSendCommandCase{0x51, SSendCommandCase::kSilent, false, "Communication error e2"},
        SSendCommandCase{0xE7, SSendCommandCase::kOther, false, "Communication error e2"},
        SSendCommandCase{0xEF, SSendCommandCase::kWriteFails, false, "Communication error e1"}));

// A missing port is reported like a failed write. The box still reaches the recorder because it is
// the installed front end, not because the link knows it.
TEST(SendCommandTest, WithoutPortShowsE1)
{
    CRecorder recorder;
    CDeviceLink link(nullptr, &recorder);
    EXPECT_FALSE(link.SendCommand(0x51));
    EXPECT_EQ(recorder.Trace(), "box16:Communication error e1");
}

TEST(ShowStatusTest, DroppedWhenStatusLineIsGoneOrAbsent)
{
    CRecorder recorder;
    CDeviceLink link(&recorder, &recorder);
    link.ShowStatus("one");
    // Makes IsWindow answer false, so the link has to ask again before each text rather than once
    // at the start.
    recorder.statusAlive = false;
    link.ShowStatus("two");
    // A null status line is the other case: "three" is dropped without a crash, leaving "one"
    // alone in the list.
    CDeviceLink noStatus(&recorder, nullptr);
    noStatus.ShowStatus("three");
    EXPECT_EQ(recorder.Statuses(), std::vector<std::string>{"one"});
}

TEST(DeviceLinkTest, DestroyingTheLinkClosesThePortOnce)
{
    CRecorder recorder;
    {
        CDeviceLink link(&recorder, &recorder);
    }
    // The exact trace rules out a second "Close" as well as any other port call during
    // destruction.
    EXPECT_EQ(recorder.Trace(), "Close");
    EXPECT_FALSE(recorder.IsOpen());
}
