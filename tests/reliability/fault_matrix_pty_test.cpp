// A slice of the fault matrix over a real pseudo-terminal: the POSIX port, its real timeouts
// and a real hang-up, against the same expectations as the in-memory run. Each cell's press must
// end within what its timeouts allow: the wait the in-memory run of the same cell adds up in
// virtual time, plus the time the bytes take to cross an unpaced pty. Cells whose hang-up
// follows bytes already sent are left out: whether the updater reads those bytes before the
// line dies is a race on a real line.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "serial/com_port.h"
#include "serial/posix/terminal_refusal.h"
#include "services/press_record.h"
#include "tests/reliability/fault_matrix.h"
#include "tests/reliability/pty_press.h"
#include "tests/support/cli_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sim_press.h"

namespace {

// What crossing the pty, scheduling and the sanitizers may add to a whole press.
constexpr auto kLineAllowance = std::chrono::seconds(4);

const std::set<std::string> kSlice = {
    "Challenge_silence_at_probe",
    "Challenge_wrong_at_probe",
    "Challenge_hangup_at_probe",
    "Challenge_hangup_at_sv",
    "Challenge_hangup_at_challenge_0",
    "Plain_silence_at_entry",
    "Challenge_silence_at_entry",   // the programmer keeps its state across the road's purge
    "InBootloader_wrong_at_e5",
    "InBootloader_garbage_at_flash_write_0",
    "InBootloader_silence_at_flash_write_7_onward",   // three reply timeouts, then the phase ends
    "InBootloader_hangup_at_flash_verify_0",
    "InBootloader_corrupt_at_eeprom_verify_2",
    "InBootloader_silence_at_e7",
    "Socket_hangup_at_dv",
    "Socket_wrong_at_setup_88",
    "Socket_garbage_at_setup_8f",
    "Socket_hangup_at_Q_block_0",
    "Socket_corrupt_at_T_block_5",
    "Socket_garbage_at_i_pair_0",
    "Socket_wrong_at_h_group",
    "Socket_garbage_at_nine",
    "Socket_hangup_at_config_echo_6",
    "Socket_silence_at_config_echo_7",
    "Socket_silence_at_config_close",
};

std::vector<SMatrixCell> Slice()
{
    std::vector<SMatrixCell> cells;
    std::copy_if(FaultMatrix().begin(), FaultMatrix().end(), std::back_inserter(cells),
                 [](const SMatrixCell& cell) { return kSlice.count(CellName(cell)) == 1; });
    return cells;
}

class FaultMatrixPtyTest : public testing::TestWithParam<SMatrixCell> {};

TEST_P(FaultMatrixPtyTest, ShowsTheSameFailureOnARealLine)
{
    const SMatrixCell& cell = GetParam();
    SCOPED_TRACE(cell.why ? cell.why : "");
    CSimPress inMemory(MatrixProgrammer(cell));
    inMemory.Press();
    const auto allowed = std::chrono::milliseconds(inMemory.clock.NowMs()) + kLineAllowance;

    CServedProgrammer programmer(MatrixProgrammer(cell));
    CPtyPress press;
    const SPressOutcome outcome = press.Press(programmer.Port());

    EXPECT_TRUE(outcome.portOpened);
    EXPECT_EQ(outcome.upgraded, ExpectsCompletion(cell));
    EXPECT_EQ(press.events, SpellEvents(cell.expected));
    EXPECT_LE(press.elapsed, allowed);
    if (!programmer.host.HungUp()) {
        // Closed behind it: another program may take the port at once.
        CComPort again(programmer.Port().c_str());
        EXPECT_TRUE(again.IsOpen()) << again.LastOpenFailure().reason;
    }
}

INSTANTIATE_TEST_SUITE_P(Slice, FaultMatrixPtyTest, testing::ValuesIn(Slice()),
                         [](const testing::TestParamInfo<SMatrixCell>& info) {
                             return CellName(info.param);
                         });

// Two more cells of the slice, refusals: the programmer's pty is the machine's console, or the
// terminal the updater runs in. The press ends at its first step with the failure's own words,
// and the programmer receives nothing.
const std::vector<std::string> kRefusedPress = {"status:Connecting....",
                                                "status:Communication error 2!"};

struct SRefusedPress {
    bool asExpected = false;
    std::string what;   // what differed
};

SRefusedPress CheckRefusedPress(const std::string& port, EOpenFailureKind kind, const char* words)
{
    CPtyPress press(false);
    const SPressOutcome outcome = press.Press(port);
    CPressRecord record;
    for (const std::string& event : press.events)
        record.NoteStatus(event.substr(event.find(':') + 1));
    const std::string detail = record.Detail(port, outcome);
    if (outcome.portOpened || outcome.upgraded)
        return {false, "the port opened"};
    if (outcome.openFailure.kind != kind)
        return {false, "another kind of failure: " + outcome.openFailure.reason};
    if (press.events != kRefusedPress)
        return {false, "other events"};
    if (detail.find(words) == std::string::npos)
        return {false, "the detail line " + detail};
    return {true, ""};
}

std::string DeviceNumber(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return std::to_string(::major(info.st_rdev)) + ":" + std::to_string(::minor(info.st_rdev));
}

TEST(FaultMatrixPtyRefusal, ThePortThatIsTheConsoleGetsNoByte)
{
    std::atomic<int> exchanges = 0;
    CServedProgrammer programmer(MatrixProgrammer(FaultMatrix().front()), {},
                                 [&](const std::string&, int) { ++exchanges; });
    CScratchFolder system;
    std::ofstream(system.File("consoles"))
        << "ttyS0                -W- (EC p a)    " << DeviceNumber(programmer.Port()) << "\n";
    UseSystemFolders({system.Path(), system.File("sys")});
    const SRefusedPress refused = CheckRefusedPress(programmer.Port(), EOpenFailureKind::kConsole,
                                                    "it is this machine's console");
    UseSystemFolders({});
    EXPECT_TRUE(refused.asExpected) << refused.what;
    EXPECT_EQ(exchanges, 0);
}

TEST(FaultMatrixPtyRefusal, TheTerminalTheUpdaterRunsInGetsNoByte)
{
    std::atomic<int> exchanges = 0;
    CServedProgrammer programmer(MatrixProgrammer(FaultMatrix().front()), {},
                                 [&](const std::string&, int) { ++exchanges; });
    const std::string port = programmer.Port();
    // The press runs in a child whose session has the programmer's pty as its terminal.
    const pid_t child = ::fork();
    if (child == 0) {
        const int terminal = ::setsid() < 0 ? -1 : ::open(port.c_str(), O_RDWR | O_NOCTTY);
        if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0)
            ::_exit(2);
        const SRefusedPress refused =
            CheckRefusedPress(port, EOpenFailureKind::kControllingTerminal,
                              "it is the terminal this program runs in");
        if (!refused.asExpected)
            std::fprintf(stderr, "%s\n", refused.what.c_str());
        ::_exit(refused.asExpected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_EQ(exchanges, 0);
}

TEST(FaultMatrixPtySlice, NamesOnlyCellsOfTheMatrix)
{
    EXPECT_EQ(Slice().size(), kSlice.size());
}

}   // namespace
