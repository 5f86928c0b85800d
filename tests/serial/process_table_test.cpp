// The stat record of a process, as the terminal refusals and the benchmarks read it.

#include <sys/sysmacros.h>
#include <unistd.h>

#include <ctime>

#include <gtest/gtest.h>

#include "serial/posix/process_table.h"
#include "tests/support/fake_machine.h"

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

// Records as the kernel writes them, read from a fake proc folder: the name may hold anything,
// parentheses and numbers too, and a record cut short still names its session and terminal.
struct SStatCase {
    const char* label;
    const char* record;
    bool readable;
    pid_t session;
    dev_t terminal;
    unsigned long long cpuTicks;
};

class ProcessStatRecord : public testing::TestWithParam<SStatCase> {};

TEST_P(ProcessStatRecord, GivesTheSessionTerminalAndCpuTime)
{
    const SStatCase& c = GetParam();
    CFakeMachine machine;
    machine.Write("proc/4321/stat", c.record);
    const std::optional<SProcessStat> stat = ReadProcessStat("4321");
    ASSERT_EQ(stat.has_value(), c.readable);
    if (!stat)
        return;
    EXPECT_EQ(stat->session, c.session);
    EXPECT_EQ(stat->terminal, c.terminal);
    EXPECT_EQ(stat->cpuTicks, c.cpuTicks);
}

INSTANTIATE_TEST_SUITE_P(
    Records, ProcessStatRecord,
    testing::Values(
        SStatCase{"Plain", "4321 (bash) S 1 4321 4321 34817 4321 4194560 100 0 0 0 7 5 0 0 20 0\n",
                  true, 4321, ::makedev(136, 1), 12},
        SStatCase{"NameHoldsParenthesesAndNumbers",
                  "4321 (x) S 9 9 9 0 (y) S 1 4300 4300 0 -1 4194560 100 0 0 0 30 12 0 0\n", true,
                  4300, 0, 42},
        SStatCase{"NameHoldsSpaces", "4321 (a b  c) R 1 7 7 1025 7 0 0 0 0 0 1 2 3 4\n", true, 7,
                  ::makedev(4, 1), 3},
        SStatCase{"CutShortAfterTheTerminal", "4321 (sh) S 1 50 50 34818\n", true, 50,
                  ::makedev(136, 2), 0},
        SStatCase{"NoEndToTheName", "4321 (sh S 1 50 50 34818 50 0 0 0 0 0 1 1\n", false, 0, 0, 0},
        SStatCase{"NoFieldsAfterTheName", "4321 (sh)\n", false, 0, 0, 0},
        SStatCase{"Empty", "", false, 0, 0, 0}),
    [](const testing::TestParamInfo<SStatCase>& info) { return info.param.label; });

}   // namespace
