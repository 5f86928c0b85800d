// Opening, refusing, closing and the line settings of CComPort, over a pseudo-terminal.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "serial/com_port.h"
#include "tests/support/cli_run.h"
#include "tests/support/pty_pair.h"
#include "tests/support/scratch_folder.h"

namespace {

TEST(ComPortOpen, OpensAPtyAndClosesIdempotently)
{
    CPtyPair pty;
    CComPort port(pty.SlavePath().c_str());
    ASSERT_TRUE(port.IsOpen());
    EXPECT_EQ(port.LastOpenFailure().code, 0);
    EXPECT_EQ(port.LastOpenFailure().device, pty.SlavePath());
    EXPECT_TRUE(pty.Exclusive());

    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.IsOpen());
    // The flag outlives the descriptor while another holds the tty open, as a pty host does.
    EXPECT_FALSE(pty.Exclusive());
    EXPECT_TRUE(port.Close());

    EXPECT_TRUE(port.Open(pty.SlavePath().c_str()));
    EXPECT_TRUE(port.IsOpen());
    // Open on an open port closes it first: the port's own lock must not refuse it.
    EXPECT_TRUE(port.Open(pty.SlavePath().c_str()));
}

TEST(ComPortOpen, StartsWithoutBytesSentBeforeItOpened)
{
    CPtyPair pty;
    pty.Send({0xAA, 0xBB, 0xCC});   // the tail of a stream a previous press walked away from
    ::usleep(20000);
    CComPort port(pty.SlavePath().c_str());
    ASSERT_TRUE(port.IsOpen());
    ASSERT_TRUE(port.SetTimeouts(100, 100, 0));
    std::uint8_t byte = 0;
    EXPECT_EQ(port.Read(1, &byte), 0);
    pty.Send({0xEE});
    EXPECT_EQ(port.Read(1, &byte), 1);
    EXPECT_EQ(byte, 0xEE);
}

TEST(ComPortOpen, ClosedPortFailsEveryOperation)
{
    CComPort port("/nonexistent/korvel-port");
    ASSERT_FALSE(port.IsOpen());
    std::uint8_t buffer[4] = {0xA5, 0xA5, 0xA5, 0xA5};
    EXPECT_EQ(port.Read(4, buffer), -1);
    EXPECT_EQ(port.Write(4, buffer), -1);
    EXPECT_EQ(buffer[0], 0xA5);
    EXPECT_FALSE(port.ReadByte(buffer));
    EXPECT_FALSE(port.WriteByte(buffer));
    EXPECT_FALSE(port.SetTimeouts(5000, 5000, 500));
    EXPECT_FALSE(port.SetTimeout(0, 1));
    EXPECT_EQ(port.GetTimeout(0), -1);
    EXPECT_FALSE(port.SetBaudRate(19200));
    EXPECT_FALSE(port.SetParity(0, 0));
    EXPECT_FALSE(port.SetStopBits(0));
    EXPECT_EQ(port.GetBaudRate(), -1);
    EXPECT_EQ(port.GetParity(), -1);
    EXPECT_FALSE(port.GetParityCheck());
    EXPECT_FALSE(port.Configure("19200,n,8,1"));
    EXPECT_FALSE(port.PurgeInput());
    EXPECT_FALSE(port.PurgeOutput());
    EXPECT_FALSE(port.EscapeFunction(kSetDtr));
    EXPECT_FALSE(port.DropDtr(true));
    EXPECT_TRUE(port.Close());
    EXPECT_TRUE(port.Close());
}

// A name that cannot be a serial port is refused with the OS's reason, and nothing is changed.
struct SRefusal {
    const char* label;
    std::string name;   // relative to the test's directory when it does not start with '/'
    int code;
    EOpenFailureKind kind;
};

class ComPortRefusal : public testing::TestWithParam<SRefusal> {};

TEST_P(ComPortRefusal, KeepsTheReasonAndStaysClosed)
{
    CScratchFolder dir;
    const std::string file = dir.File("settings.txt");
    std::ofstream(file) << "COM_PORT=COM3";
    std::filesystem::create_directory(dir.File("folder"));
    std::string name = GetParam().name;
    if (name.rfind("@", 0) == 0)
        name = dir.File(name.substr(1));

    CComPort port(name.c_str());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.LastOpenFailure().code, GetParam().code);
    EXPECT_EQ(port.LastOpenFailure().kind, GetParam().kind);
    EXPECT_FALSE(port.LastOpenFailure().reason.empty());
    std::ifstream in(file);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "COM_PORT=COM3");
}

INSTANTIATE_TEST_SUITE_P(
    Names, ComPortRefusal,
    testing::Values(
        SRefusal{"MissingPath", "@no-such-port", ENOENT, EOpenFailureKind::kNotFound},
        SRefusal{"RegularFile", "@settings.txt", ENOTTY, EOpenFailureKind::kNotSerial},
        SRefusal{"CharacterDeviceNotATerminal", "/dev/null", ENOTTY, EOpenFailureKind::kNotSerial},
        SRefusal{"Directory", "@folder", EISDIR, EOpenFailureKind::kNotSerial},
        SRefusal{"BareNameLeavingDev", "../etc/passwd", EINVAL, EOpenFailureKind::kRefusedName},
        SRefusal{"EmptyName", "", ENOENT, EOpenFailureKind::kNotFound}),
    [](const testing::TestParamInfo<SRefusal>& info) { return info.param.label; });

TEST(ComPortOpen, BusyPortIsRefusedUntilReleased)
{
    CPtyPair pty;
    const int holder = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    CComPort port(pty.SlavePath().c_str());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.LastOpenFailure().code, EWOULDBLOCK);
    EXPECT_EQ(port.LastOpenFailure().kind, EOpenFailureKind::kBusy);
    EXPECT_EQ(port.LastOpenFailure().device, pty.SlavePath());
    EXPECT_EQ(port.LastOpenFailure().holderId, ::getpid());

    ::close(holder);
    EXPECT_TRUE(port.Open(pty.SlavePath().c_str()));

    // A second updater on the same line is refused the same way.
    CComPort second(pty.SlavePath().c_str());
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(second.LastOpenFailure().code, EWOULDBLOCK);
    port.Close();
    EXPECT_TRUE(second.Open(pty.SlavePath().c_str()));
}

TEST(ComPortOpen, LineIsRaw19200Eight_N_OneWhateverItWasBefore)
{
    CPtyPair pty;
    termios before = pty.SlaveSettings();
    ::cfsetispeed(&before, B9600);
    ::cfsetospeed(&before, B9600);
    before.c_cflag |= CRTSCTS | CSTOPB;
    before.c_iflag |= IXON | IXOFF | IXANY | ICRNL | INPCK;
    before.c_oflag |= OPOST | ONLCR;
    before.c_lflag |= ICANON | ECHO | ISIG;
    before.c_cc[VMIN] = 1;
    before.c_cc[VTIME] = 5;
    pty.SetSlaveSettings(before);

    CComPort port(pty.SlavePath().c_str());
    ASSERT_TRUE(port.IsOpen());
    const termios after = pty.SlaveSettings();
    EXPECT_EQ(::cfgetospeed(&after), B19200);
    EXPECT_EQ(::cfgetispeed(&after), B19200);
    EXPECT_EQ(after.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(after.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(after.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
    EXPECT_EQ(after.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INPCK | ISTRIP), 0u);
    EXPECT_EQ(after.c_oflag & OPOST, 0u);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(after.c_cc[VMIN], 0);
    EXPECT_EQ(after.c_cc[VTIME], 0);
    EXPECT_EQ(port.GetBaudRate(), 19200);
    EXPECT_EQ(port.GetParity(), 0);
    EXPECT_FALSE(port.GetParityCheck());
}

// A terminal named by mistake, or a port another program uses next, is left as it was found:
// all but echo and the signal characters, which a line still live must not have.
constexpr tcflag_t kEchoAndSignals =
    ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOPRT | ECHOKE | ISIG;

termios CookedAt9600(CPtyPair& pty)
{
    termios found = pty.SlaveSettings();
    ::cfsetispeed(&found, B9600);
    ::cfsetospeed(&found, B9600);
    found.c_iflag |= ICRNL | IXON;
    found.c_oflag |= OPOST | ONLCR;
    found.c_lflag |= ICANON | IEXTEN | kEchoAndSignals;
    found.c_cc[VMIN] = 1;
    pty.SetSlaveSettings(found);
    return found;
}

TEST(ComPortOpen, CloseLeavesTheLineAsItWasFound)
{
    CPtyPair pty;
    const termios found = CookedAt9600(pty);

    for (const bool byDestructor : {false, true}) {
        SCOPED_TRACE(byDestructor ? "destructor" : "Close");
        {
            CComPort port(pty.SlavePath().c_str());
            ASSERT_TRUE(port.IsOpen());
            ASSERT_TRUE(port.SetTimeouts(1000, 1000, 0));
            ASSERT_EQ(pty.SlaveSettings().c_lflag & ICANON, 0u);
            const std::uint8_t last[] = {0x0A, 0x00, 0x0D};   // raw: no CR-LF added on the way
            ASSERT_EQ(port.Write(3, last), 3);
            if (!byDestructor) {
                EXPECT_TRUE(port.Close());
            }
        }
        const termios after = pty.SlaveSettings();
        EXPECT_EQ(::cfgetospeed(&after), B9600);
        EXPECT_EQ(after.c_iflag, found.c_iflag);
        EXPECT_EQ(after.c_oflag, found.c_oflag);
        EXPECT_EQ(after.c_lflag, found.c_lflag & ~kEchoAndSignals);
        EXPECT_EQ(after.c_cflag, found.c_cflag);
        EXPECT_EQ(after.c_cc[VMIN], 1);
        EXPECT_EQ(pty.Receive(3, std::chrono::milliseconds(1000)),
                  (std::vector<std::uint8_t>{0x0A, 0x00, 0x0D}));
    }
}

// The line stays live after the close while the pty host (or another program) holds it: a
// programmer still streaming its read-back gets no byte back, and its ^C, ^S and line ends
// act on nothing; what came before the close and was never read is gone.
TEST(ComPortOpen, AClosedLineEchoesNothingBackToAProgrammerStillStreaming)
{
    CPtyPair pty;
    CookedAt9600(pty);
    {
        CComPort port(pty.SlavePath().c_str());
        ASSERT_TRUE(port.IsOpen());
        pty.Send({'u', 'n', 'r', 'e', 'a', 'd', '\n'});
        ::usleep(20000);
    }
    int unread = -1;
    ASSERT_EQ(::ioctl(pty.Slave(), FIONREAD, &unread), 0);
    EXPECT_EQ(unread, 0);

    // A read-back's worth, every control character in it.
    std::vector<std::uint8_t> stream(32768);
    for (std::size_t i = 0; i < stream.size(); ++i)
        stream[i] = static_cast<std::uint8_t>(i * 37 + i / 256);
    for (std::size_t offset = 0; offset < stream.size(); offset += 1024) {
        pty.Send(
            std::vector<std::uint8_t>(stream.begin() + offset, stream.begin() + offset + 1024));
        EXPECT_TRUE(pty.Receive(1, std::chrono::milliseconds(5)).empty()) << "echo at " << offset;
        // No one reads the line: emptied between chunks, or the pty would stop taking bytes.
        ::tcflush(pty.Slave(), TCIFLUSH);
    }
    EXPECT_TRUE(pty.Receive(1, std::chrono::milliseconds(200)).empty());
    const termios after = pty.SlaveSettings();
    EXPECT_EQ(after.c_lflag & kEchoAndSignals, 0u);
    EXPECT_NE(after.c_lflag & ICANON, 0u);
    EXPECT_NE(after.c_iflag & IXON, 0u) << "flow control as it was found";
    EXPECT_EQ(::cfgetospeed(&after), B9600);
}

TEST(ComPortOpen, RefusedSettingsLeaveThePortOpen)
{
    CPtyPair pty;
    CComPort port("/nonexistent/korvel-port");
    // Seven data bits: a pty carries eight whatever it is told.
    EXPECT_FALSE(port.OpenWith(pty.SlavePath().c_str(), 19200, 7, 0, 0, 0));
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(port.LastOpenFailure().code, 0);
    EXPECT_FALSE(port.OpenWith(pty.SlavePath().c_str(), 12345, 8, 0, 0, 0));
    EXPECT_TRUE(port.IsOpen());
    EXPECT_TRUE(port.OpenWith(pty.SlavePath().c_str(), 9600, 8, 0, 0, 2));
    EXPECT_EQ(port.GetBaudRate(), 9600);
    EXPECT_NE(pty.SlaveSettings().c_cflag & CSTOPB, 0u);
}

TEST(ComPortSettings, ChangesAreWrittenToTheDriverAndReadBack)
{
    CPtyPair pty;
    CComPort port(pty.SlavePath().c_str());
    ASSERT_TRUE(port.IsOpen());

    EXPECT_TRUE(port.SetBaudRate(57600));
    EXPECT_EQ(port.GetBaudRate(), 57600);
    EXPECT_FALSE(port.SetBaudRate(12345));
    EXPECT_EQ(port.GetBaudRate(), 57600);

    EXPECT_TRUE(port.SetStopBits(2));
    EXPECT_NE(pty.SlaveSettings().c_cflag & CSTOPB, 0u);
    EXPECT_FALSE(port.SetStopBits(1));   // one and a half exist only for five data bits
    EXPECT_TRUE(port.SetStopBits(0));
    EXPECT_EQ(pty.SlaveSettings().c_cflag & CSTOPB, 0u);

    EXPECT_TRUE(port.SetParity(1, 0));
    EXPECT_TRUE(port.GetParityCheck());
    EXPECT_TRUE(port.SetParity(0, 0));
    EXPECT_FALSE(port.GetParityCheck());
    // The driver keeps its own parity (a pty has none): the change is reported as refused.
    EXPECT_TRUE(port.SetStopBits(2));
    EXPECT_FALSE(port.SetParity(0, 2));
    EXPECT_EQ(port.GetParity(), 0);
    EXPECT_NE(pty.SlaveSettings().c_cflag & CSTOPB, 0u);
    EXPECT_FALSE(port.SetParity(0, 5));
}

struct SConfigureCase {
    const char* mode;
    bool accepted;
    std::int32_t baudRate;   // afterwards; a refused text leaves 19200 with one stop bit
    bool twoStopBits;
};

TEST(ComPortSettings, ConfigureAppliesTheModeText)
{
    const SConfigureCase cases[] = {
        {"9600,n,8,1", true, 9600, false},
        {"baud=38400 parity=n data=8 stop=2", true, 38400, true},
        {"COM1: 4800,n,8,2", true, 4800, true},
        {"96,n,8,1", true, 9600, false},
        {",,,2", true, 19200, true},   // what the text does not name stays
        {"", false, 19200, false},
        {"fast", false, 19200, false},
        {"9600,q,8,2", false, 19200, false},
        {"baud=9600 speed=2", false, 19200, false},
        {"12345,n,8,1", false, 19200, false},
        {"9600,e,8,2", false, 19200, false},   // the pty refuses parity: nothing half applied
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CPtyPair pty;
        CComPort port(pty.SlavePath().c_str());
        ASSERT_TRUE(port.IsOpen());
        EXPECT_EQ(port.Configure(c.mode), c.accepted);
        EXPECT_EQ(port.GetBaudRate(), c.baudRate);
        EXPECT_EQ((pty.SlaveSettings().c_cflag & CSTOPB) != 0, c.twoStopBits);
    }
    CComPort closed("/nonexistent/korvel-port");
    EXPECT_FALSE(closed.Configure("19200,n,8,1"));
}

TEST(ComPortSettings, TimeoutRecord)
{
    CPtyPair pty;
    CComPort port(pty.SlavePath().c_str());
    ASSERT_TRUE(port.IsOpen());
    ASSERT_TRUE(port.SetTimeout(kReadTotalTimeoutMultiplier, 7));
    ASSERT_TRUE(port.SetTimeout(kWriteTotalTimeoutMultiplier, 9));

    ASSERT_TRUE(port.SetTimeouts(5000, 4000, 500));
    EXPECT_EQ(port.GetTimeout(kReadIntervalTimeout), 500);
    EXPECT_EQ(port.GetTimeout(kReadTotalTimeoutMultiplier), 0);
    EXPECT_EQ(port.GetTimeout(kReadTotalTimeoutConstant), 5000);
    EXPECT_EQ(port.GetTimeout(kWriteTotalTimeoutMultiplier), 0);
    EXPECT_EQ(port.GetTimeout(kWriteTotalTimeoutConstant), 4000);

    EXPECT_EQ(port.GetTimeout(5), -1);
    EXPECT_TRUE(port.SetTimeout(5, 77));   // rewrites the unchanged record
    for (std::uint32_t index = 0; index < 5; ++index)
        EXPECT_NE(port.GetTimeout(index), 77);

    // Only the lowest byte of the index counts.
    EXPECT_TRUE(port.SetTimeout(0x100 + kReadTotalTimeoutConstant, 42));
    EXPECT_EQ(port.GetTimeout(kReadTotalTimeoutConstant), 42);
    EXPECT_EQ(port.GetTimeout(0x200 + kReadTotalTimeoutConstant), 42);
}

TEST(ComPortSettings, EscapeFunctions)
{
    CPtyPair pty;
    CComPort port(pty.SlavePath().c_str());
    ASSERT_TRUE(port.IsOpen());
    ASSERT_TRUE(port.SetTimeouts(200, 200, 0));
    EXPECT_FALSE(port.EscapeFunction(7));
    EXPECT_FALSE(port.EscapeFunction(0));
    EXPECT_TRUE(port.EscapeFunction(kSetBreak));
    EXPECT_TRUE(port.EscapeFunction(kClrBreak));

    // Output held as if XOFF had come: a write spends its budget, then goes through on XON.
    const std::uint8_t byte = 0x42;
    ASSERT_TRUE(port.EscapeFunction(kSetXoff));
    EXPECT_EQ(port.Write(1, &byte), 0);
    ASSERT_TRUE(port.EscapeFunction(kSetXon));
    EXPECT_EQ(port.Write(1, &byte), 1);
    EXPECT_EQ(pty.Receive(1, std::chrono::milliseconds(1000)), std::vector<std::uint8_t>{0x42});
}

}   // namespace
