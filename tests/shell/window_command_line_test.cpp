// The window's command line, run as a user would: a mistyped option is refused on the terminal
// and opens no window (before, the window opened as if nothing had been given).

#include <gtest/gtest.h>

#include "tests/support/cli_run.h"

namespace {

// One row of the table below: the arguments the program is started with, and the exit status and
// first stderr line it must answer with. Only that first line is compared, so further lines do not
// disturb a row.
struct SWindowArgsCase {
    std::vector<std::string> args;
    int exitCode;
    std::string firstErrLine;
};

class WindowCommandLine : public testing::TestWithParam<SWindowArgsCase> {};

TEST_P(WindowCommandLine, IsReadBeforeAnyWindowOpens)
{
    const SWindowArgsCase& c = GetParam();
    const SCliResult result = RunProgram(BuiltProgram("shell/qt/firmware_updater"), c.args, "", 30);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    const auto lines = result.ErrTextLines();
    // An ASSERT, as lines[0] below must not be read from an empty vector.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], c.firstErrLine);
}

// The rows cover an unknown option, a value given to a flag that takes none, a bare word and an
// option whose value is missing.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowCommandLine,
    testing::Values(
        SWindowArgsCase{{"--frobnicate"}, 2, "firmware_updater: unknown argument \"--frobnicate\""},
        SWindowArgsCase{
            {"--user-settings=yes"}, 2, "firmware_updater: --user-settings takes no value"},
        SWindowArgsCase{{"COM3"}, 2, "firmware_updater: unknown argument \"COM3\""},
        SWindowArgsCase{{"-platform"}, 2, "firmware_updater: -platform needs a value"}));

TEST(WindowCommandLine, HelpAndVersionAnswerInBothForms)
{
    for (const char* option : {"--help", "-h"}) {
        const SCliResult help = RunProgram(BuiltProgram("shell/qt/firmware_updater"), {option});
        EXPECT_EQ(help.exitCode, 0);
        // rfind from position 0 can match only at the start, so 0 means the output begins with
        // this text.
        EXPECT_EQ(help.out.rfind("Usage: firmware_updater", 0), 0u) << help.out;
    }
    const SCliResult version = RunProgram(BuiltProgram("shell/qt/firmware_updater"), {"-V"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("firmware_updater ", 0), 0u) << version.out;
}

}   // namespace
