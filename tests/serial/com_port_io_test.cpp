// Reads and writes of CComPort under the five timeouts, hang-ups and purges, over a pty. The
// timeouts are short; what is checked is which limit ended a read, with bounds wide enough to
// tell the limits apart on a loaded machine.

#include <cerrno>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "serial/com_port.h"
#include "tests/support/pty_pair.h"

namespace {

using std::chrono::milliseconds;
using CClock = std::chrono::steady_clock;

// Room for a loaded machine above a limit that was waited out; still far below the next limit.
constexpr milliseconds kSlack(400);

class ComPortIo : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(port.IsOpen()) << port.LastOpenFailure().reason; }

    // After `delay`, the device sends `bytes`.
    void SendLater(milliseconds delay, std::vector<std::uint8_t> bytes)
    {
        m_senders.emplace_back([this, delay, bytes] {
            std::this_thread::sleep_for(delay);
            pty.Send(bytes);
        });
    }
    void HangUpLater(milliseconds delay)
    {
        m_senders.emplace_back([this, delay] {
            std::this_thread::sleep_for(delay);
            pty.CloseMaster();
        });
    }
    void TearDown() override
    {
        for (auto& sender : m_senders)
            sender.join();
    }

    CPtyPair pty;
    CComPort port{pty.SlavePath().c_str()};

private:
    std::vector<std::thread> m_senders;
};

struct STimeoutCase {
    const char* label;
    std::uint32_t intervalMs, multiplierMs, constantMs;
    int waiting;         // bytes already sent when the read starts
    int expectedCount;   // of 6 requested
    int expectedMs;      // the limit that ends the read
};

class ComPortTimeout : public ComPortIo, public testing::WithParamInterface<STimeoutCase> {};

TEST_P(ComPortTimeout, ReadEndsAtTheRightLimitWithTheBytesThatCame)
{
    const auto& c = GetParam();
    ASSERT_TRUE(port.SetTimeout(kReadIntervalTimeout, c.intervalMs));
    ASSERT_TRUE(port.SetTimeout(kReadTotalTimeoutMultiplier, c.multiplierMs));
    ASSERT_TRUE(port.SetTimeout(kReadTotalTimeoutConstant, c.constantMs));
    pty.Send(std::vector<std::uint8_t>(static_cast<std::size_t>(c.waiting), 0x5A));

    std::uint8_t buffer[6] = {0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5};
    const auto start = CClock::now();
    EXPECT_EQ(port.Read(6, buffer), c.expectedCount);
    const auto elapsed = Since(start);
    EXPECT_GE(elapsed, milliseconds(c.expectedMs));
    EXPECT_LT(elapsed, milliseconds(c.expectedMs) + kSlack);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(buffer[i], i < c.expectedCount ? 0x5A : 0xA5) << "byte " << i;
    // A silent or slow programmer is no hang-up: a road that fails on it waits for no unplug.
    EXPECT_FALSE(port.LineHungUp());
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ComPortTimeout,
    testing::Values(STimeoutCase{"SilentLineSpendsTheTotal", 100, 0, 200, 0, 0, 200},
                    STimeoutCase{"MultiplierCountsEveryRequestedByte", 0, 40, 0, 0, 0, 240},
                    STimeoutCase{"BothPartsOfTheTotalAdd", 0, 20, 100, 0, 0, 220},
                    STimeoutCase{"IntervalEndsAPartialReply", 150, 0, 2000, 3, 3, 150},
                    STimeoutCase{"IntervalAloneEndsAPartialReply", 150, 0, 0, 3, 3, 150},
                    STimeoutCase{"TotalEndsFirstWhenShorter", 1000, 0, 200, 3, 3, 200}),
    [](const testing::TestParamInfo<STimeoutCase>& info) { return info.param.label; });

// The interval waits for the first byte, then runs from the latest one: a reply that trickles
// in with gaps shorter than the interval is read whole.
TEST_F(ComPortIo, IntervalRunsFromTheFirstByteToTheLatest)
{
    ASSERT_TRUE(port.SetTimeouts(0, 0, 150));
    SendLater(milliseconds(300), {1});
    SendLater(milliseconds(400), {2});
    SendLater(milliseconds(500), {3});
    std::uint8_t buffer[6] = {};
    const auto start = CClock::now();
    EXPECT_EQ(port.Read(6, buffer), 3);
    EXPECT_GE(Since(start), milliseconds(650));
    EXPECT_LT(Since(start), milliseconds(650) + kSlack);
}

// A long reply's rest takes the line a while (2,000 bytes: about a second at 19200 baud), and
// the port waits that long in one go: the interval and a hang-up still end the wait as they
// would end it between two bytes.
TEST_F(ComPortIo, PauseInALongReplyEndsItWhileTheRestIsStillDue)
{
    ASSERT_TRUE(port.SetTimeouts(3000, 3000, 100));
    pty.Send({1});
    SendLater(milliseconds(500), std::vector<std::uint8_t>(1999, 2));
    std::vector<std::uint8_t> buffer(2000);
    const auto start = CClock::now();
    EXPECT_EQ(port.Read(2000, buffer.data()), 1);
    EXPECT_LT(Since(start), milliseconds(100) + kSlack);
}

TEST_F(ComPortIo, HangUpWhileTheRestOfALongReplyIsDueFailsPromptly)
{
    ASSERT_TRUE(port.SetTimeouts(5000, 5000, 3000));
    pty.Send({1});
    HangUpLater(milliseconds(100));
    std::vector<std::uint8_t> buffer(2000);
    const auto start = CClock::now();
    EXPECT_EQ(port.Read(2000, buffer.data()), -1);
    EXPECT_LT(Since(start), milliseconds(100) + kSlack);
    EXPECT_TRUE(port.LineHungUp());
}

TEST_F(ComPortIo, CompleteReplyReturnsAtOnce)
{
    ASSERT_TRUE(port.SetTimeouts(2000, 2000, 500));
    std::uint8_t buffer[6] = {};
    pty.Send({1, 2, 3, 4, 5, 6});
    auto start = CClock::now();
    EXPECT_EQ(port.Read(6, buffer), 6);
    EXPECT_LT(Since(start), milliseconds(250));

    // In pieces: done when the last piece is in, not an interval later.
    SendLater(milliseconds(50), {7, 8, 9});
    SendLater(milliseconds(100), {10, 11, 12});
    start = CClock::now();
    EXPECT_EQ(port.Read(6, buffer), 6);
    EXPECT_LT(Since(start), milliseconds(100) + milliseconds(250));
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(buffer[5], 12);
}

TEST_F(ComPortIo, WithoutReadTimeoutsAReadWaitsForTheWholeCount)
{
    ASSERT_TRUE(port.SetTimeouts(0, 1000, 0));
    SendLater(milliseconds(100), {1, 2});
    SendLater(milliseconds(300), {3, 4});
    std::uint8_t buffer[4] = {};
    const auto start = CClock::now();
    EXPECT_EQ(port.Read(4, buffer), 4);
    EXPECT_GE(Since(start), milliseconds(300));
}

TEST_F(ComPortIo, ByteOperations)
{
    ASSERT_TRUE(port.SetTimeouts(100, 1000, 0));
    std::uint8_t byte = 0xEE;
    EXPECT_TRUE(port.WriteByte(&byte));
    EXPECT_EQ(pty.Receive(1, milliseconds(1000)), std::vector<std::uint8_t>{0xEE});
    EXPECT_FALSE(port.ReadByte(&byte));   // silence is no byte
    pty.Send({0xED});
    EXPECT_TRUE(port.ReadByte(&byte));
    EXPECT_EQ(byte, 0xED);
    EXPECT_EQ(port.Read(0, nullptr), 0);
    EXPECT_EQ(port.Write(0, nullptr), 0);
    EXPECT_EQ(port.Read(-1, &byte), -1);
    EXPECT_EQ(port.Write(-1, &byte), -1);
    EXPECT_EQ(port.Read(1, nullptr), -1);
    EXPECT_EQ(port.Write(1, nullptr), -1);
}

TEST_F(ComPortIo, WriteSendsEveryByteAndStopsAtItsBudget)
{
    ASSERT_TRUE(port.SetTimeouts(100, 200, 0));
    const std::vector<std::uint8_t> frame = {0xE8, 0x00, 0x40, 0xFF, 0x00, 0x0D};
    EXPECT_EQ(port.Write(static_cast<std::int32_t>(frame.size()), frame.data()), 6);
    EXPECT_EQ(pty.Receive(6, milliseconds(1000)), frame);

    // Nobody reads the other end: the line fills, and the write ends with what it got out.
    const std::vector<std::uint8_t> flood(4 << 20, 0x55);
    const auto start = CClock::now();
    const std::int32_t written = port.Write(static_cast<std::int32_t>(flood.size()), flood.data());
    EXPECT_GE(written, 0);
    EXPECT_LT(written, static_cast<std::int32_t>(flood.size()));
    EXPECT_GE(Since(start), milliseconds(200));
    EXPECT_LT(Since(start), milliseconds(200) + kSlack);
}

TEST_F(ComPortIo, HangUpWhileWaitingFailsPromptly)
{
    ASSERT_TRUE(port.SetTimeouts(5000, 5000, 500));
    HangUpLater(milliseconds(100));
    std::uint8_t buffer[6] = {};
    const auto start = CClock::now();
    EXPECT_EQ(port.Read(6, buffer), -1);
    EXPECT_LT(Since(start), milliseconds(100) + kSlack);
    EXPECT_EQ(port.Write(1, buffer), -1);
    EXPECT_TRUE(port.IsOpen());   // a line failure does not close the port
    EXPECT_TRUE(port.Close());
    // Still told after the close, which the road's link makes before anyone asks.
    EXPECT_TRUE(port.LineHungUp());
    EXPECT_NE(port.LastTransferFailure(), "");
}

TEST_F(ComPortIo, HangUpAfterPartOfAReplyIsAFailureNotAShortReply)
{
    ASSERT_TRUE(port.SetTimeouts(5000, 5000, 500));
    SendLater(milliseconds(20), {1, 2, 3});
    HangUpLater(milliseconds(100));
    std::uint8_t buffer[6] = {};
    const auto start = CClock::now();
    EXPECT_EQ(port.Read(6, buffer), -1);
    EXPECT_LT(Since(start), milliseconds(100) + kSlack);
}

TEST_F(ComPortIo, HungUpLineFailsAtOnce)
{
    ASSERT_TRUE(port.SetTimeouts(5000, 5000, 500));
    pty.CloseMaster();
    std::uint8_t buffer[1] = {0xEE};
    const auto start = CClock::now();
    EXPECT_FALSE(port.LineHungUp());
    EXPECT_EQ(port.LastTransferFailure(), "");
    EXPECT_EQ(port.Write(1, buffer), -1);
    EXPECT_TRUE(port.LineHungUp());
    // The system's own reason is kept for the trace and the last line: a terminal whose other
    // end has gone refuses the write with EIO.
    EXPECT_EQ(port.LastSystemError(), EIO);
    EXPECT_EQ(port.LastTransferFailure(), "Input/output error");
    EXPECT_EQ(port.Read(1, buffer), -1);
    EXPECT_NE(port.LastTransferFailure(), "");
    EXPECT_LT(Since(start), kSlack);
}

TEST_F(ComPortIo, PurgeInputDropsWhatIsWaiting)
{
    ASSERT_TRUE(port.SetTimeouts(100, 1000, 0));
    pty.Send({0x11, 0x22, 0x33});
    std::this_thread::sleep_for(milliseconds(50));   // let the pty hand the bytes over
    EXPECT_TRUE(port.PurgeInput());
    std::uint8_t buffer[3] = {};
    EXPECT_EQ(port.Read(3, buffer), 0);
    pty.Send({0x44});
    EXPECT_EQ(port.Read(1, buffer), 1);
    EXPECT_EQ(buffer[0], 0x44);
    EXPECT_TRUE(port.PurgeOutput());
}

}   // namespace
