// The deadline every port that keeps its own timeouts derives its waits from, as a table: the
// limits of the five-timeout model, which of them ends a transfer, and the 0 and 0 of Windows
// (no total limit: the transfer waits for its whole count).

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "serial/transfer_deadline.h"

namespace {

using std::chrono::milliseconds;
using CTime = CTransferDeadline::Time;

constexpr CTime kStart = milliseconds(1000);   // any origin: the clock is the port's own

struct SDeadlineCase {
    const char* label;
    std::uint32_t multiplierMs, constantMs, intervalMs;
    std::int32_t byteCount;
    std::vector<int> bytesAtMs;   // after the start
    std::optional<int> endMs;     // after the start; none: waits until the count is in
};

class TransferDeadline : public testing::TestWithParam<SDeadlineCase> {};

TEST_P(TransferDeadline, EndsAtTheFirstLimitOrNever)
{
    const auto& c = GetParam();
    CTransferDeadline deadline(kStart, c.byteCount, c.multiplierMs, c.constantMs, c.intervalMs);
    for (const int at : c.bytesAtMs)
        deadline.BytesArrived(kStart + milliseconds(at));
    const auto end = deadline.End();
    ASSERT_EQ(end.has_value(), c.endMs.has_value());
    const CTime later = kStart + milliseconds(1'000'000);
    if (!end) {
        EXPECT_FALSE(deadline.Expired(later));
        EXPECT_FALSE(deadline.Left(later).has_value());
        return;
    }
    EXPECT_EQ(*end, kStart + milliseconds(*c.endMs));
    EXPECT_FALSE(deadline.Expired(*end - CTime(1)));
    EXPECT_TRUE(deadline.Expired(*end));
    EXPECT_EQ(deadline.Left(kStart), milliseconds(*c.endMs));
    EXPECT_EQ(deadline.Left(later), CTime::zero());   // never negative
}

INSTANTIATE_TEST_SUITE_P(
    Limits, TransferDeadline,
    testing::Values(
        SDeadlineCase{"ZeroAndZeroWaitsForTheWholeCount", 0, 0, 0, 6, {}, std::nullopt},
        SDeadlineCase{"ZeroAndZeroIgnoresBytesThatCame", 0, 0, 0, 6, {5, 9}, std::nullopt},
        SDeadlineCase{"IntervalAloneWaitsForTheFirstByte", 0, 0, 150, 6, {}, std::nullopt},
        SDeadlineCase{"IntervalAloneRunsFromTheLatestByte", 0, 0, 150, 6, {300, 400}, 550},
        SDeadlineCase{"ConstantAlone", 0, 200, 0, 6, {}, 200},
        SDeadlineCase{"MultiplierCountsEveryRequestedByte", 40, 0, 0, 6, {}, 240},
        SDeadlineCase{"BothPartsOfTheTotalAdd", 20, 100, 0, 6, {}, 220},
        SDeadlineCase{"MultiplierOfNothingIsNoTime", 40, 0, 0, 0, {}, 0},
        SDeadlineCase{"IntervalEndsBeforeTheTotal", 0, 2000, 150, 6, {10}, 160},
        SDeadlineCase{"TotalEndsBeforeTheInterval", 0, 200, 1000, 6, {10}, 200},
        SDeadlineCase{"NoIntervalLimitWhenItIsZero", 0, 200, 0, 6, {10, 20}, 200},
        SDeadlineCase{"TheRoadsReplyLimits", 0, 5000, 500, 6, {3, 4}, 504}),
    [](const testing::TestParamInfo<SDeadlineCase>& info) { return info.param.label; });

// The largest figures ask for more time than the clock counts: the end is its last moment, not
// a sum that wrapped into the past.
TEST(TransferDeadlineLimits, ABudgetBeyondTheClockEndsAtItsLastMoment)
{
    const CTransferDeadline deadline(kStart, 0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0);
    EXPECT_EQ(deadline.End(), CTime::max());
    EXPECT_FALSE(deadline.Expired(kStart + milliseconds(1'000'000)));
}

// A stop that must not wait out the timeouts ends a wait by its own moment, also a wait that
// would have had no end.
TEST(TransferDeadlineCut, TheEarlierOfTheCutAndTheLimitsEndsTheWait)
{
    const CTime cut = kStart + milliseconds(80);
    const CTransferDeadline unbounded(kStart, 6, 0, 0, 0);
    EXPECT_EQ(unbounded.End(cut), cut);
    EXPECT_TRUE(unbounded.Expired(cut, cut));
    const CTransferDeadline shorter(kStart, 6, 0, 50, 0);
    EXPECT_EQ(shorter.End(cut), kStart + milliseconds(50));
    const CTransferDeadline longer(kStart, 6, 0, 5000, 0);
    EXPECT_EQ(longer.End(cut), cut);
    EXPECT_EQ(longer.End(), kStart + milliseconds(5000));   // the cut is not kept
}

}   // namespace
