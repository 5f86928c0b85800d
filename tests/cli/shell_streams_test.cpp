// korvel-update as a shell runs it: its output piped into a reader that goes away early
// (| head -n 1), and started with one of its standard streams closed. Neither may stop a road
// or change how it ends, and the port is left as it was found.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/cli_end_to_end_fixture.h"
#include "tests/support/cli_run.h"

namespace {

struct SShellCase {
    const char* name;
    const char* command;   // a bash line: $0 is korvel-update, $1 the port
    bool silent;           // the programmer answers nothing: the road fails
    int exitCode;
};

class ShellStreamsTest : public CliEndToEndTest, public testing::WithParamInterface<SShellCase> {};

}   // namespace

TEST_P(ShellStreamsTest, NeitherStopsTheRoadNorChangesHowItEnds)
{
    const SShellCase& c = GetParam();
    SSimConfig config;
    config.state = c.silent ? ESimState::kSilent : ESimState::kFirmware;
    Serve(config);
    SetAnotherProgramsSettings(Port());
    const SPortState found = PortStateOf(Port());

    const SCliResult run =
        RunProgram("/bin/bash", {"-c", c.command, BuiltProgram("cli/korvel-update"), Port()});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    if (!c.silent) {
        EXPECT_GT(m_model->exchangeCounts["flash-verify"], 0) << "the road ran to its end";
    }
    ExpectPortAsFound(Port(), found);
}

INSTANTIATE_TEST_SUITE_P(
    Shell, ShellStreamsTest,
    testing::Values(
        // The status reports the road, not the pipe that closed after its first line.
        SShellCase{"StdoutIntoHead",
                   "\"$0\" --port \"$1\" --yes | head -n 1; exit ${PIPESTATUS[0]}", false, 0},
        SShellCase{"BothIntoHead",
                   "\"$0\" --port \"$1\" --yes 2>&1 | head -n 1; exit ${PIPESTATUS[0]}", false, 0},
        SShellCase{"FailedRoadIntoHead",
                   "\"$0\" --port \"$1\" 2>&1 | head -n 1; exit ${PIPESTATUS[0]}", true, 1},
        // A closed stream would hand its number to the port, refused then as the terminal
        // this program runs in.
        SShellCase{"StdinClosed", "exec \"$0\" --port \"$1\" --yes 0<&-", false, 0},
        SShellCase{"StdoutClosed", "exec \"$0\" --port \"$1\" --yes 1>&-", false, 0},
        SShellCase{"StderrClosed", "exec \"$0\" --port \"$1\" --yes 2>&-", false, 0},
        SShellCase{"AllClosed", "exec \"$0\" --port \"$1\" --yes 0<&- 1>&- 2>&-", false, 0}),
    [](const testing::TestParamInfo<SShellCase>& info) { return std::string(info.param.name); });
