// The one door to a POSIX port: the roads' CComPort and the dialogs' CPortSignals refuse the same
// ports, leave them untouched, and give back the driver's serial flags as they found them.
// Ptys have no serial record, so a stand-in answers TIOCGSERIAL and TIOCSSERIAL here.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "serial/com_port.h"
#include "serial/port_signals.h"
#include "serial/posix/serial_flags.h"
#include "serial/posix/terminal_refusal.h"
#include "tests/support/cli_run.h"
#include "tests/support/pty_pair.h"
#include "tests/support/scratch_folder.h"

namespace {

// The driver's serial record as a UART driver keeps it: one record, every write kept in order.
class CFakeSerialRecord {
public:
    explicit CFakeSerialRecord(int type, int flags = 0, unsigned ioPort = 0)
    {
        m_record.type = type;
        m_record.flags = flags;
        m_record.port = ioPort;
        m_record.xmit_fifo_size = 16;
        UseSerialFlagsCalls({[this](int, serial_struct* record) {
                                 *record = m_record;
                                 return true;
                             },
                             [this](int, const serial_struct& record) {
                                 m_record = record;
                                 written.push_back(record.flags);
                                 return true;
                             }});
    }
    ~CFakeSerialRecord() { UseSerialFlagsCalls({}); }
    CFakeSerialRecord(const CFakeSerialRecord&) = delete;
    CFakeSerialRecord& operator=(const CFakeSerialRecord&) = delete;

    int Flags() const { return m_record.flags; }
    std::vector<int> written;

private:
    serial_struct m_record{};
};

// Cooked and at 9600, as another program's port or a terminal is found.
void Cook(CPtyPair& pty)
{
    termios settings = pty.SlaveSettings();
    settings.c_lflag |= ICANON | ECHO;
    ::cfsetispeed(&settings, B9600);
    ::cfsetospeed(&settings, B9600);
    settings.c_cflag &= ~CRTSCTS;
    pty.SetSlaveSettings(settings);
}

bool LeftAlone(CPtyPair& pty)
{
    const termios settings = pty.SlaveSettings();
    return (settings.c_lflag & (ICANON | ECHO)) == tcflag_t(ICANON | ECHO) &&
           ::cfgetospeed(&settings) == B9600 && (settings.c_cflag & CRTSCTS) == 0 &&
           !pty.Exclusive() && pty.Receive(1, std::chrono::milliseconds(50)).empty();
}

bool HasFixedState(CPtyPair& pty)
{
    const termios settings = pty.SlaveSettings();
    return ::cfgetospeed(&settings) == B19200 && (settings.c_cflag & CRTSCTS) != 0 &&
           (settings.c_cflag & CSIZE) == CS8 && (settings.c_cflag & (PARENB | CSTOPB)) == 0;
}

}   // namespace

// Low-latency mode is the road's, for the length of the press: afterwards the adapter's own
// latency setting counts again.
TEST(SerialFlags, LowLatencyIsAskedForAtOpenAndGivenBackAtClose)
{
    constexpr int kFound = ASYNC_SKIP_TEST | ASYNC_SPD_HI;
    CPtyPair pty;
    CFakeSerialRecord driver(PORT_16550A, kFound);
    {
        CComPort port(pty.SlavePath().c_str());
        ASSERT_TRUE(port.IsOpen()) << port.LastOpenFailure().reason;
        EXPECT_EQ(driver.Flags(), kFound | ASYNC_LOW_LATENCY);
        EXPECT_TRUE(port.Close());
    }
    EXPECT_EQ(driver.written, (std::vector<int>{kFound | ASYNC_LOW_LATENCY, kFound}));
}

TEST(SerialFlags, APortAlreadyInLowLatencyModeIsNotWrittenTo)
{
    CPtyPair pty;
    CFakeSerialRecord driver(PORT_16550A, ASYNC_LOW_LATENCY);
    {
        CComPort port(pty.SlavePath().c_str());
        ASSERT_TRUE(port.IsOpen());
    }
    EXPECT_TRUE(driver.written.empty());
    EXPECT_EQ(driver.Flags(), ASYNC_LOW_LATENCY);
}

// The 8250 driver's ttyS2 and ttyS3 open with no chip behind them (the address it probed, no
// UART type); every call then fails with EIO, which must not read as "not a serial port".
TEST(PortDoor, ANameWithoutAUartIsRefusedByBothDoors)
{
    CPtyPair pty;
    Cook(pty);
    CFakeSerialRecord driver(PORT_UNKNOWN, 0, 0x3E8);

    CComPort port(pty.SlavePath().c_str());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.LastOpenFailure().kind, EOpenFailureKind::kNoUart);
    SOpenFailure failure;
    EXPECT_FALSE(CPortSignals().ApplyFixedState(pty.SlavePath(), {}, &failure));
    EXPECT_EQ(failure.kind, EOpenFailureKind::kNoUart);
    EXPECT_TRUE(driver.written.empty());
    EXPECT_TRUE(LeftAlone(pty));
}

// A USB adapter's driver (ftdi_sio, cdc_acm) reports no UART type for every adapter, and no
// address: it is a port like any other.
TEST(PortDoor, AUsbAdaptersRecordWithoutAUartTypeIsAPortLikeAnyOther)
{
    CPtyPair pty;
    CFakeSerialRecord driver(PORT_UNKNOWN);
    CComPort port(pty.SlavePath().c_str());
    EXPECT_TRUE(port.IsOpen()) << port.LastOpenFailure().reason;
    SOpenFailure failure;
    EXPECT_TRUE(port.Close());
    EXPECT_TRUE(CPortSignals().ApplyFixedState(pty.SlavePath(), {}, &failure)) << failure.reason;
}

TEST(PortDoor, TheDialogsDoorWritesTheFixedStateToAnyOtherPort)
{
    CPtyPair pty;
    Cook(pty);
    SOpenFailure failure;
    bool held = false;
    EXPECT_TRUE(CPortSignals().ApplyFixedState(
        pty.SlavePath(),
        [&](const SLineState& state) {
            held = pty.Exclusive();
            EXPECT_EQ(state.baudRate, 19200);
            EXPECT_TRUE(state.waitsForCts);
        },
        &failure));
    EXPECT_TRUE(held) << "the port was not claimed while the state was read";
    EXPECT_EQ(failure.kind, EOpenFailureKind::kNone);
    EXPECT_TRUE(HasFixedState(pty));
    EXPECT_FALSE(pty.Exclusive()) << "the claim outlived the dialog's handler";
}

TEST(PortDoor, TheDialogsDoorRefusesTheConsole)
{
    CPtyPair pty;
    Cook(pty);
    CScratchFolder root;
    struct stat info {};
    ASSERT_EQ(::stat(pty.SlavePath().c_str(), &info), 0);
    std::filesystem::create_directories(root.File("proc"));
    std::ofstream(root.File("proc/consoles"))
        << "ttyS0                -W- (EC p a)    " << ::major(info.st_rdev) << ":"
        << ::minor(info.st_rdev) << "\n";
    UseSystemFolders({root.File("proc"), root.File("sys")});
    SOpenFailure failure;
    const bool applied = CPortSignals().ApplyFixedState(pty.SlavePath(), {}, &failure);
    UseSystemFolders({});

    EXPECT_FALSE(applied);
    EXPECT_EQ(failure.kind, EOpenFailureKind::kConsole);
    EXPECT_EQ(failure.device, pty.SlavePath());
    EXPECT_TRUE(LeftAlone(pty));
}

// Shown on a terminal, the dialog once left it at 19200 with hardware flow control.
TEST(PortDoor, TheDialogsDoorRefusesTheTerminalThisProgramRunsIn)
{
    CPtyPair pty;
    Cook(pty);
    const pid_t child = ::fork();
    if (child == 0) {
        const int terminal =
            ::setsid() < 0 ? -1 : ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
        if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0)
            ::_exit(2);
        SOpenFailure failure;
        const bool applied = CPortSignals().ApplyFixedState(pty.SlavePath(), {}, &failure);
        ::_exit(!applied && failure.kind == EOpenFailureKind::kControllingTerminal ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no session of its own; 1: not refused";
    EXPECT_TRUE(LeftAlone(pty));
}
