// The in-memory port waits in virtual time exactly as long as a real line under the same
// timeouts would: what the model sent is there at once, so a short read ends at its first
// limit; a read without any limit that the model leaves short could only wait for ever.

#include <optional>

#include <gtest/gtest.h>

#include "sim/memory_port.h"

namespace {

struct SWaitCase {
    const char* label;
    std::uint32_t intervalMs, multiplierMs, constantMs;
    bool probed;                  // the probe byte was sent: its echo is waiting
    std::int32_t expectedCount;   // of 3 requested
    std::uint64_t waitedMs;
};

class MemoryPortWait : public testing::TestWithParam<SWaitCase> {};

TEST_P(MemoryPortWait, AdvancesTheClockByTheWaitOfARealLine)
{
    const auto& c = GetParam();
    CProgrammerModel model{SSimConfig{}};
    CVirtualClock clock;
    CMemoryPort port(model, clock);
    ASSERT_TRUE(port.SetTimeout(kReadIntervalTimeout, c.intervalMs));
    ASSERT_TRUE(port.SetTimeout(kReadTotalTimeoutMultiplier, c.multiplierMs));
    ASSERT_TRUE(port.SetTimeout(kReadTotalTimeoutConstant, c.constantMs));
    const std::uint8_t probe = 0xEE;
    if (c.probed) {
        ASSERT_EQ(port.Write(1, &probe), 1);
    }
    std::uint8_t buffer[3] = {};
    EXPECT_EQ(port.Read(3, buffer), c.expectedCount);
    EXPECT_EQ(clock.NowMs(), c.waitedMs);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, MemoryPortWait,
    testing::Values(SWaitCase{"SilenceSpendsTheTotal", 500, 0, 5000, false, 0, 5000},
                    SWaitCase{"MultiplierCountsEveryRequestedByte", 0, 40, 100, false, 0, 220},
                    SWaitCase{"IntervalEndsAPartialReply", 500, 0, 5000, true, 1, 500},
                    SWaitCase{"TotalEndsFirstWhenShorter", 500, 0, 200, true, 1, 200},
                    SWaitCase{"IntervalAloneEndsAPartialReply", 150, 0, 0, true, 1, 150},
                    // No total limit, as Windows has it: the whole count or nothing.
                    SWaitCase{"ZeroAndZeroOnASilentLineFails", 0, 0, 0, false, -1, 0},
                    SWaitCase{"IntervalAloneOnASilentLineFails", 150, 0, 0, false, -1, 0},
                    SWaitCase{"ZeroAndZeroOnAShortReplyFails", 0, 0, 0, true, -1, 0}),
    [](const testing::TestParamInfo<SWaitCase>& info) { return info.param.label; });

// A read that failed for want of a limit took nothing: the bytes are there for the next one.
TEST(MemoryPort, AReadThatCannotEndLeavesTheBytesThatCame)
{
    CProgrammerModel model{SSimConfig{}};
    CVirtualClock clock;
    CMemoryPort port(model, clock);
    ASSERT_TRUE(port.SetTimeouts(0, 0, 0));
    const std::uint8_t probe = 0xEE;
    ASSERT_EQ(port.Write(1, &probe), 1);
    std::uint8_t buffer[3] = {};
    EXPECT_EQ(port.Read(3, buffer), -1);
    EXPECT_EQ(port.Read(1, buffer), 1);
    EXPECT_EQ(buffer[0], 0xEE);
}

}   // namespace
