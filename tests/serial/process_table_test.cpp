// The stat record of a process, as the terminal refusals and the benchmarks read it.

#include <unistd.h>

#include <ctime>

#include <gtest/gtest.h>

#include "serial/posix/process_table.h"

namespace {

TEST(ProcessStat, OwnRecordHasTheSessionAndCpuTimeThatGrows)
{
    const std::optional<SProcessStat> before = ReadProcessStat("self");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->session, ::getsid(0));

    // 50 ms of this process's own CPU time, however busy the machine: a few clock ticks.
    const std::clock_t end = std::clock() + CLOCKS_PER_SEC / 20;
    while (std::clock() < end) {
    }
    const std::optional<SProcessStat> after = ReadProcessStat("self");
    ASSERT_TRUE(after);
    EXPECT_GT(after->cpuTicks, before->cpuTicks);
    EXPECT_EQ(after->session, before->session);
    EXPECT_EQ(after->terminal, before->terminal);
}

TEST(ProcessStat, NoRecordForAProcessThatIsNot)
{
    EXPECT_FALSE(ReadProcessStat("0"));
    EXPECT_FALSE(ReadProcessStat("not-a-process"));
}

}   // namespace
