// Who else has a port open, and who holds a busy one: real processes beside the test holding a
// pseudo-terminal as ModemManager, a terminal program or a pty host would.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "serial/com_port.h"
#include "serial/open_failure.h"
#include "serial/posix/system_folders.h"
#include "tests/support/cli_run.h"
#include "tests/support/device_holder.h"
#include "tests/support/pty_pair.h"
#include "tests/support/scratch_folder.h"

// Beside the type, where the comparisons look for them.
bool operator==(const SDeviceOpener& a, const SDeviceOpener& b)
{
    return a.processId == b.processId && a.name == b.name;
}

void PrintTo(const SDeviceOpener& opener, std::ostream* os)
{
    *os << opener.name << " (" << opener.processId << ")";
}

namespace {

TEST(OtherOpeners, AreTheProcessesThatHaveTheDeviceOpenByAnyName)
{
    CPtyPair pty;   // this process holds the pty too: never among the others
    EXPECT_TRUE(FindOtherOpeners(pty.SlavePath()).empty());

    CDeviceHolder modemManager = CDeviceHolder::Opening(pty.SlavePath(), "ModemManager");
    CDeviceHolder minicom = CDeviceHolder::Opening(pty.SlavePath(), "minicom", true);
    ASSERT_TRUE(modemManager.Ready() && minicom.Ready());
    const std::vector<SDeviceOpener> expected = {{modemManager.Pid(), "ModemManager"},
                                                 {minicom.Pid(), "minicom"}};
    EXPECT_EQ(FindOtherOpeners(pty.SlavePath()), expected);

    // By the device, not the name it was opened by.
    CScratchFolder dir;
    std::filesystem::create_symlink(pty.SlavePath(), dir.File("by-id-link"));
    EXPECT_EQ(FindOtherOpeners(dir.File("by-id-link")), expected);

    EXPECT_TRUE(FindOtherOpeners("/nonexistent/ttyUSB0").empty());
    EXPECT_TRUE(FindOtherOpeners(dir.Path()).empty());
}

// ModemManager runs as root: an ordinary user sees the process but not its descriptors.
TEST(OtherOpeners, AModemManagerWhoseFilesAreHiddenIsNamedWhereUdevMarksTheDeviceAModem)
{
    CPtyPair pty;
    struct stat device {};
    ASSERT_EQ(::stat(pty.SlavePath().c_str(), &device), 0);
    CScratchFolder root;
    std::filesystem::create_directories(root.File("proc/812"));
    std::ofstream(root.File("proc/812/comm")) << "ModemManager\n";
    UseSystemFolders({root.File("proc"), "/sys", "/dev", root.File("run")});
    EXPECT_TRUE(FindOtherOpeners(pty.SlavePath()).empty()) << "no modem candidate";

    std::filesystem::create_directories(root.File("run/udev/data"));
    std::ofstream(root.File("run/udev/data/c" + std::to_string(major(device.st_rdev)) + ":" +
                            std::to_string(minor(device.st_rdev))))
        << "I:1234\nE:ID_MM_CANDIDATE=1\nG:systemd\n";
    const std::vector<SDeviceOpener> openers = FindOtherOpeners(pty.SlavePath());
    UseSystemFolders({});
    ASSERT_EQ(openers, (std::vector<SDeviceOpener>{{812, "ModemManager"}}));
    EXPECT_TRUE(openers.front().unseen);
}

TEST(OtherOpeners, TheProcessServingThePtysOtherEndIsNone)
{
    CDeviceHolder host = CDeviceHolder::ServingPty("korvel-sim");
    ASSERT_TRUE(host.Ready());
    EXPECT_TRUE(FindOtherOpeners(host.Text()).empty());
    CDeviceHolder reader = CDeviceHolder::Opening(host.Text(), "cat");
    ASSERT_TRUE(reader.Ready());
    EXPECT_EQ(FindOtherOpeners(host.Text()), (std::vector<SDeviceOpener>{{reader.Pid(), "cat"}}));
}

// The exclusive flag is kept in no table: the holder is found by its open descriptor.
TEST(BusyHolder, ThePortHeldByTheExclusiveFlagAloneNamesItsHolder)
{
    CPtyPair pty;
    CDeviceHolder minicom = CDeviceHolder::Opening(pty.SlavePath(), "minicom", true);
    ASSERT_TRUE(minicom.Ready());
    const SOpenFailure failure = OpenFailureFor(EBUSY, pty.SlavePath());
    EXPECT_EQ(failure.kind, EOpenFailureKind::kBusy);
    EXPECT_EQ(failure.holderId, minicom.Pid());
    EXPECT_EQ(failure.holderName, "minicom");
}

// The flag on a pty host's line was left by a press that ended without clearing it.
TEST(BusyHolder, APtyHostIsNoHolder)
{
    CDeviceHolder host = CDeviceHolder::ServingPty("korvel-sim");
    ASSERT_TRUE(host.Ready());
    const SOpenFailure failure = OpenFailureFor(EBUSY, host.Text());
    EXPECT_EQ(failure.kind, EOpenFailureKind::kBusy);
    EXPECT_EQ(failure.holderId, 0);
}

// As a user meets it: root passes the exclusive flag, so both sides run as an ordinary user
// when the test runs as root (the pty then made that user's, as a login makes it).
TEST(BusyHolder, AnOpenRefusedByTheExclusiveFlagNamesTheHolder)
{
    CPtyPair pty;
    const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
    ASSERT_EQ(::chown(pty.SlavePath().c_str(), user, user), 0);
    CDeviceHolder minicom = CDeviceHolder::Opening(pty.SlavePath(), "minicom", true, user);
    ASSERT_TRUE(minicom.Ready());

    enum { kNamed, kOpened, kOtherHolder, kNoUser };
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
            ::_exit(kNoUser);
        CComPort port(pty.SlavePath().c_str());
        if (port.IsOpen())
            ::_exit(kOpened);
        const SOpenFailure& failure = port.LastOpenFailure();
        const bool named = failure.kind == EOpenFailureKind::kBusy && failure.code == EBUSY &&
                           failure.holderId == minicom.Pid() && failure.holderName == "minicom";
        ::_exit(named ? kNamed : kOtherHolder);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kNamed);
}

// A program whose name is longer than the 15 bytes the kernel keeps of it, holding the pty (on
// its stdin, locked) as the window would: it is named whole, whether the name is the file it
// runs or only the name it was started by.
struct SLongNameCase {
    const char* name;
    bool copied;   // a copy of the program under the long name; else a symbolic link to it
};

class LongProgramName : public testing::TestWithParam<SLongNameCase> {};

TEST_P(LongProgramName, IsNamedWholeNotAsTheKernelCutsIt)
{
    CScratchFolder dir;
    const std::string program = dir.File("firmware_updater");
    if (GetParam().copied)
        std::filesystem::copy_file("/bin/sleep", program);
    else
        std::filesystem::create_symlink("/bin/sleep", program);
    CPtyPair pty;
    int started[2];
    ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::dup2(fd, STDIN_FILENO) < 0)
            ::_exit(1);
        // A copy is started by a name of its own; a symbolic link by its path, as a shell starts
        // it.
        const std::string argv0 = GetParam().copied ? "holder" : program;
        ::execl(program.c_str(), argv0.c_str(), "600", static_cast<char*>(nullptr));
        ::_exit(1);
    }
    ::close(started[1]);
    char none = 0;
    ASSERT_EQ(::read(started[0], &none, 1), 0) << "the program did not start";   // closed at exec
    ::close(started[0]);

    const std::vector<SDeviceOpener> expected = {{holder, "firmware_updater"}};
    EXPECT_EQ(FindOtherOpeners(pty.SlavePath()), expected);
    const SOpenFailure failure = OpenFailureFor(EWOULDBLOCK, pty.SlavePath());
    EXPECT_EQ(failure.holderId, holder);
    EXPECT_EQ(failure.holderName, "firmware_updater");

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
}

INSTANTIATE_TEST_SUITE_P(ByItsProgram, LongProgramName,
                         testing::Values(SLongNameCase{"TheFileItRuns", true},
                                         SLongNameCase{"TheNameItWasStartedBy", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}   // namespace
