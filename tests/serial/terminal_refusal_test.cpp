// The console and the user's own terminal are refused before a byte is written or a setting
// changed: against fake console lists (a /proc and /sys of the test's own) and with a real
// pseudo-terminal as the controlling terminal of a child in a session of its own.

#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "serial/com_port.h"
#include "serial/posix/process_table.h"
#include "serial/posix/terminal_refusal.h"
#include "tests/support/cli_run.h"
#include "tests/support/device_holder.h"
#include "tests/support/pty_pair.h"
#include "tests/support/scratch_folder.h"

namespace {

std::string DeviceNumber(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return std::to_string(::major(info.st_rdev)) + ":" + std::to_string(::minor(info.st_rdev));
}

// A cooked line, as a terminal or another program's port is found: a refusal must leave it so.
void Cook(CPtyPair& pty)
{
    termios settings = pty.SlaveSettings();
    settings.c_lflag |= ICANON | ECHO;
    settings.c_oflag |= OPOST | ONLCR;
    pty.SetSlaveSettings(settings);
}

bool LeftAlone(CPtyPair& pty)
{
    const termios settings = pty.SlaveSettings();
    return (settings.c_lflag & (ICANON | ECHO)) == tcflag_t(ICANON | ECHO) && !pty.Exclusive() &&
           pty.Receive(1, std::chrono::milliseconds(50)).empty();
}

// A /proc and /sys with nothing but what a case writes into them.
class CFakeSystem {
public:
    CFakeSystem()
    {
        UseSystemFolders({m_root.File("proc"), m_root.File("sys"), m_root.File("dev")});
    }
    ~CFakeSystem() { UseSystemFolders({}); }
    CFakeSystem(const CFakeSystem&) = delete;
    CFakeSystem& operator=(const CFakeSystem&) = delete;

    void Write(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path path = m_root.File(name);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // dev/console as a container has it: the host's pty `device`, bound over the name.
    std::string Console(const std::string& device) const
    {
        const std::string path = m_root.File("dev/console");
        std::filesystem::create_directories(m_root.File("dev"));
        std::filesystem::create_symlink(device, path);
        return path;
    }
    // A tty of the fake sys with its device number and, when given, the tty it stands for.
    void Tty(const std::string& name, const std::string& number,
             const std::string& active = {}) const
    {
        Write("sys/class/tty/" + name + "/dev", number + "\n");
        if (!active.empty())
            Write("sys/class/tty/" + name + "/active", active + "\n");
    }

private:
    CScratchFolder m_root;
};

struct SConsoleCase {
    const char* name;
    bool refused;
    // Writes the fake's console lists; "{pty}" stands for the pty's major:minor.
    void (*plant)(const CFakeSystem& system, const std::string& pty);
};

void PrintTo(const SConsoleCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConsoleRefusal : public testing::TestWithParam<SConsoleCase> {};

TEST_P(ConsoleRefusal, ThePortIsRefusedAsTheConsoleAndLeftAlone)
{
    CPtyPair pty;
    Cook(pty);
    CFakeSystem system;
    GetParam().plant(system, DeviceNumber(pty.SlavePath()));

    CComPort port(pty.SlavePath().c_str());
    if (!GetParam().refused) {
        EXPECT_TRUE(port.IsOpen()) << port.LastOpenFailure().reason;
        return;
    }
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.LastOpenFailure().kind, EOpenFailureKind::kConsole);
    EXPECT_EQ(port.LastOpenFailure().device, pty.SlavePath());
    EXPECT_EQ(port.Write(1, reinterpret_cast<const std::uint8_t*>("\xEE")), -1);
    EXPECT_TRUE(LeftAlone(pty));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ConsoleRefusal,
    testing::Values(
        SConsoleCase{"InProcConsoles", true,
                     [](const CFakeSystem& s, const std::string& pty) {
                         s.Write("proc/consoles", "tty0                 -WU (E  p  )    4:0\n"
                                                  "ttyS0                -W- (EC p a)    " +
                                                      pty + "\n");
                     }},
        SConsoleCase{"NamedActiveInSys", true,
                     [](const CFakeSystem& s, const std::string& pty) {
                         s.Write("sys/class/tty/console/active", "tty0 ttyS0\n");
                         s.Tty("tty0", "4:0", "tty1");
                         s.Tty("ttyS0", pty);
                     }},
        // tty0 is the foreground virtual terminal: the one it resolves to is the console.
        SConsoleCase{"TheTtyTheActiveConsoleResolvesTo", true,
                     [](const CFakeSystem& s, const std::string& pty) {
                         s.Write("sys/class/tty/console/active", "tty0\n");
                         s.Tty("tty0", "4:0", "tty3");
                         s.Tty("tty3", pty);
                     }},
        SConsoleCase{"FollowedFromProcConsoles", true,
                     [](const CFakeSystem& s, const std::string& pty) {
                         s.Write("proc/consoles", "tty0                 -WU (EC p  )    4:0\n");
                         s.Tty("tty0", "4:0", "tty3");
                         s.Tty("tty3", pty);
                     }},
        SConsoleCase{"OtherConsolesOnly", false,
                     [](const CFakeSystem& s, const std::string&) {
                         s.Write("proc/consoles", "ttyS0                -W- (EC p a)    4:64\n");
                         s.Write("sys/class/tty/console/active", "ttyS0\n");
                         s.Tty("ttyS0", "4:64");
                     }},
        SConsoleCase{"NoListsAtAll", false, [](const CFakeSystem&, const std::string&) {}},
        SConsoleCase{"ListsOfNonsense", false,
                     [](const CFakeSystem& s, const std::string&) {
                         s.Write("proc/consoles", "\n:\n(x) 9999999999:1 1:\n");
                         s.Write("sys/class/tty/console/active", "../../etc . / loop\n");
                         s.Tty("loop", "x:y", "loop");
                     }}),
    [](const testing::TestParamInfo<SConsoleCase>& info) { return info.param.name; });

TEST(ConsoleRefusal, DevConsoleItselfIsRefusedWithoutBeingOpened)
{
    struct stat console {};
    console.st_mode = S_IFCHR | 0600;
    console.st_rdev = ::makedev(5, 1);
    EXPECT_EQ(TerminalRefusal(console, -1), EOpenFailureKind::kConsole);
}

// LXC, systemd-nspawn and docker -t give the container a pty of the host's as /dev/console; the
// kernel's console lists name the host's console, not it.
TEST(ConsoleRefusal, ThePtyThatIsAContainersConsoleIsRefusedByEitherName)
{
    CPtyPair pty;
    Cook(pty);
    CFakeSystem system;
    system.Write("proc/consoles", "ttyS0                -W- (EC p a)    4:64\n");
    const std::string console = system.Console(pty.SlavePath());
    for (const std::string& name : {pty.SlavePath(), console}) {
        SCOPED_TRACE(name);
        CComPort port(name.c_str());
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(port.LastOpenFailure().kind, EOpenFailureKind::kConsole);
        EXPECT_TRUE(LeftAlone(pty));
    }
}

// Each check in a child, whose exit code names the first that failed.
enum EChildCheck { kAllHeld, kSessionRefused, kStillOpened, kWrongKind, kTouched };

int ReportFrom(const std::function<int()>& child)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(child());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

int OpenIsRefusedAsOwnTerminal(CPtyPair& pty, const std::string& name)
{
    CComPort port(name.c_str());
    if (port.IsOpen())
        return kStillOpened;
    if (port.LastOpenFailure().kind != EOpenFailureKind::kControllingTerminal)
        return kWrongKind;
    return LeftAlone(pty) ? kAllHeld : kTouched;
}

TEST(ControllingTerminalRefusal, ThePtyThisProcessRunsInIsRefused)
{
    CPtyPair pty;
    Cook(pty);
    const int result = ReportFrom([&] {
        if (::setsid() < 0)
            return int(kSessionRefused);
        const int terminal = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0)
            return int(kSessionRefused);
        // By its own name, and by the name that always means one's own terminal.
        const int byName = OpenIsRefusedAsOwnTerminal(pty, pty.SlavePath());
        return byName != kAllHeld ? byName : OpenIsRefusedAsOwnTerminal(pty, "/dev/tty");
    });
    EXPECT_EQ(result, kAllHeld);
    // Outside that session the same pty is just a pty.
    CComPort port(pty.SlavePath().c_str());
    EXPECT_TRUE(port.IsOpen()) << port.LastOpenFailure().reason;
}

TEST(ControllingTerminalRefusal, ATerminalOnAStandardStreamIsRefused)
{
    CPtyPair pty;
    Cook(pty);
    const int result = ReportFrom([&] {
        // A session of its own with no terminal: only the stream ties the pty to this process.
        if (::setsid() < 0)
            return int(kSessionRefused);
        const int stream = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
        if (stream < 0 || ::dup2(stream, STDERR_FILENO) < 0)
            return int(kSessionRefused);
        return OpenIsRefusedAsOwnTerminal(pty, pty.SlavePath());
    });
    EXPECT_EQ(result, kAllHeld);
}

// A shell in another tmux pane, the outer terminal of script or sudo, a getty's port: the
// controlling terminal of a session this process is not in.
TEST(SessionTerminalRefusal, AnotherSessionsTerminalIsRefusedNamingItsProcess)
{
    CPtyPair pty;
    Cook(pty);
    {
        CDeviceHolder shell = CDeviceHolder::SessionOn(pty.SlavePath(), "bash");
        ASSERT_TRUE(shell.Ready());
        CComPort port(pty.SlavePath().c_str());
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(port.LastOpenFailure().kind, EOpenFailureKind::kSessionTerminal);
        EXPECT_EQ(port.LastOpenFailure().holderId, shell.Pid());
        EXPECT_EQ(port.LastOpenFailure().holderName, "bash");
        EXPECT_EQ(port.LastOpenFailure().device, pty.SlavePath());
        EXPECT_TRUE(LeftAlone(pty));
    }
    // The session has ended: the same pty is just a pty.
    CComPort port(pty.SlavePath().c_str());
    EXPECT_TRUE(port.IsOpen()) << port.LastOpenFailure().reason;
}

// A pty host (korvel-sim, a serial bridge) opens its slave without making it a terminal: its
// line stays a port, with or without a reader beside it.
TEST(SessionTerminalRefusal, APtyHostsLineIsNoOnesTerminal)
{
    CDeviceHolder host = CDeviceHolder::ServingPty("korvel-sim");
    ASSERT_TRUE(host.Ready());
    CDeviceHolder reader = CDeviceHolder::Opening(host.Text(), "cat");
    CComPort port(host.Text().c_str());
    EXPECT_TRUE(port.IsOpen()) << port.LastOpenFailure().reason;
}

// A container or a chroot with a devpts of its own numbers its ptys from 0 too: a session there
// whose terminal has this pty's number has another terminal, and no descriptor of this one.
TEST(SessionTerminalRefusal, ASameNumberedPtyOfAnotherDevptsIsNotThisOne)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a devpts of its own takes root";
    CPtyPair pty;
    const auto index = std::stoul(pty.SlavePath().substr(pty.SlavePath().rfind('/') + 1));
    CScratchFolder folder;
    const std::string mountPoint = folder.Path();
    const std::string ptmx = mountPoint + "/ptmx";
    const std::string sameNumbered = mountPoint + "/" + std::to_string(index);
    CDeviceHolder chrooted("dpkg", [&](SHolderText&) -> const char* {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("devpts", mountPoint.c_str(), "devpts", 0, "newinstance,ptmxmode=0666") != 0)
            return "no devpts";   // a container without the right to mount
        // Masters until the instance hands out the same number.
        for (unsigned long next = 0;;) {
            const int master = ::open(ptmx.c_str(), O_RDWR | O_NOCTTY);
            int unlock = 0;
            if (master < 0 || ::ioctl(master, TIOCSPTLCK, &unlock) != 0 ||
                ::ioctl(master, TIOCGPTN, &next) != 0)
                return nullptr;
            if (next == index)
                break;
        }
        const int terminal = ::open(sameNumbered.c_str(), O_RDWR | O_NOCTTY);
        if (terminal < 0 || ::setsid() < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0)
            return nullptr;
        return "session";
    });
    if (chrooted.Text() == "no devpts")
        GTEST_SKIP() << "this root may not mount a devpts of its own";
    ASSERT_TRUE(chrooted.Ready());
    struct stat ours {};
    ASSERT_EQ(::stat(pty.SlavePath().c_str(), &ours), 0);
    const std::optional<SProcessStat> theirs = ReadProcessStat(std::to_string(chrooted.Pid()));
    ASSERT_TRUE(theirs && theirs->terminal == ours.st_rdev) << "its terminal has this pty's number";

    CComPort port(pty.SlavePath().c_str());
    EXPECT_TRUE(port.IsOpen()) << port.LastOpenFailure().reason << " "
                               << port.LastOpenFailure().holderName;
    port.Close();
    EXPECT_TRUE(FindOtherOpeners(pty.SlavePath()).empty());
}

}   // namespace
