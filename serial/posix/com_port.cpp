// CComPort on a POSIX terminal device. The line settings live in the driver's termios record;
// the five timeouts live in the object and are enforced by ppoll() against monotonic deadlines,
// never by VMIN and VTIME: those count in tenths of a second, know no total budget and no stop,
// and hold a reply that ends early until their timer runs out. A read returns the moment its
// last byte is in, and sleeps while the rest of a reply is still on the line.

#include "serial/com_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

#include "file_descriptor/file_descriptor.h"
#include "serial/mode_text.h"
#include "serial/posix/port_door.h"
#include "serial/posix/port_guard.h"
#include "serial/posix/serial_flags.h"
#include "serial/programmer_line.h"

namespace {

constexpr std::intptr_t kClosedHandle = -1;

using CClock = std::chrono::steady_clock;   // CLOCK_MONOTONIC: immune to wall-clock steps

bool SetBaud(termios& settings, std::int32_t rate)
{
    const auto speed = SpeedFor(rate);
    return speed && ::cfsetispeed(&settings, *speed) == 0 && ::cfsetospeed(&settings, *speed) == 0;
}

bool SetByteSize(termios& settings, std::uint8_t byteSize)
{
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    if (byteSize < 5 || byteSize > 8)
        return false;
    settings.c_cflag = (settings.c_cflag & ~CSIZE) | kSizes[byteSize - 5];
    return true;
}

// 0 none, 1 odd, 2 even, 3 mark, 4 space; mark and space are "sticky" parity (CMSPAR).
bool SetParityScheme(termios& settings, std::uint8_t parity)
{
    static constexpr tcflag_t kSchemes[] = {0, PARENB | PARODD, PARENB, PARENB | PARODD | CMSPAR,
                                            PARENB | CMSPAR};
    if (parity > 4)
        return false;
    settings.c_cflag = (settings.c_cflag & ~(PARENB | PARODD | CMSPAR)) | kSchemes[parity];
    return true;
}

std::int32_t ParitySchemeOf(const termios& settings)
{
    const tcflag_t c = settings.c_cflag;
    if (!(c & PARENB))
        return 0;
    if (c & CMSPAR)
        return (c & PARODD) ? 3 : 4;
    return (c & PARODD) ? 1 : 2;
}

void SetParityCheck(termios& settings, bool check)
{
    settings.c_iflag = check ? (settings.c_iflag | INPCK) : (settings.c_iflag & ~INPCK);
}

// 0 one, 1 one and a half, 2 two. A UART sends one and a half stop bits for CSTOPB with five
// data bits, and only then; termios has no other way to ask for them.
bool SetStopBitCount(termios& settings, std::uint8_t stopBits)
{
    if (stopBits == 0) {
        settings.c_cflag &= ~CSTOPB;
        return true;
    }
    if (stopBits == 2 || (stopBits == 1 && (settings.c_cflag & CSIZE) == CS5)) {
        settings.c_cflag |= CSTOPB;
        return true;
    }
    return false;
}

// Raw 8-bit transfer, no flow control of either kind, reads that never wait in the driver.
void MakeRaw(termios& settings)
{
    ::cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cflag &= ~CRTSCTS;
    settings.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
}

bool ReadSettings(int fd, termios* settings)
{
    return ::tcgetattr(fd, settings) == 0;
}

bool SameLine(const termios& a, const termios& b)
{
    constexpr tcflag_t kLineFlags =
        CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS | CLOCAL | CREAD;
    constexpr tcflag_t kInputFlags = IXON | IXOFF | IXANY | INPCK;
    return (a.c_cflag & kLineFlags) == (b.c_cflag & kLineFlags) &&
           (a.c_iflag & kInputFlags) == (b.c_iflag & kInputFlags) &&
           ::cfgetospeed(&a) == ::cfgetospeed(&b) && ::cfgetispeed(&a) == ::cfgetispeed(&b);
}

// tcsetattr succeeds when the driver took any part of the record, so read it back: a driver
// that kept its own parity or size (a pty forces CS8 without parity) has refused the change,
// and the line goes back to what it was rather than keep half of it.
bool WriteSettings(int fd, const termios& settings)
{
    termios previous{};
    const bool known = ReadSettings(fd, &previous);
    if (::tcsetattr(fd, TCSANOW, &settings) != 0)
        return false;
    termios applied{};
    if (ReadSettings(fd, &applied) && SameLine(applied, settings))
        return true;
    if (known)
        (void)::tcsetattr(fd, TCSANOW, &previous);
    return false;
}

bool SetModemSignals(int fd, int lines, bool asserted)
{
    return ::ioctl(fd, asserted ? TIOCMBIS : TIOCMBIC, &lines) == 0;
}

// A USB adapter holds received bytes for its latency timer (16 ms) before passing them on;
// on a road of a thousand short exchanges that is half a minute. Drivers without it refuse.
// The record as found is kept, to be put back at close: the adapter's own latency setting must
// not stay overridden once the press is over.
std::optional<serial_struct> AskForLowLatency(int fd)
{
    serial_struct found{};
    if (!ReadSerialFlags(fd, &found))
        return std::nullopt;
    serial_struct fast = found;
    fast.flags |= ASYNC_LOW_LATENCY;
    if (fast.flags == found.flags || !WriteSerialFlags(fd, fast))
        return std::nullopt;   // nothing changed, nothing to undo
    return found;
}

using CTime = CTransferDeadline::Time;

CTime Now()
{
    return std::chrono::duration_cast<CTime>(CClock::now().time_since_epoch());
}

// The moment a stop cuts every wait short (port_guard.h), on the deadline's clock.
std::optional<CTime> StopCut()
{
    const auto end = PortWaitsEnd();
    if (!end)
        return std::nullopt;
    return std::chrono::duration_cast<CTime>(end->time_since_epoch());
}

enum class EWait { kReady, kTimedOut, kHungUp };

// Waits for `events` until `deadline` (none: without limit), or until `timer` (a timerfd, -1 for
// none) has run out; with no events, only for those, a hang-up or a stop. A signal, or a stop
// that wakes the wait (port_guard.h), counts as a timeout, so the caller looks at its deadlines
// again and waits for the rest.
EWait WaitFor(int fd, short events, std::optional<CTime> deadline, int timer = -1)
{
    timespec timeout{};
    if (deadline) {
        const auto left = *deadline - Now();
        if (left <= CTime::zero())
            return EWait::kTimedOut;
        // To the nanosecond: a wait for the rest of a reply ends when its last byte is due, and
        // a millisecond more on each of a road's thousand exchanges would show in its time.
        const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
        timeout.tv_sec = static_cast<time_t>(seconds.count());
        timeout.tv_nsec = static_cast<long>((left - seconds).count());
    }
    pollfd watch[] = {{fd, events, 0}, {timer, POLLIN, 0}, {PortWakeDescriptor(), POLLIN, 0}};
    const int result =
        ::ppoll(watch, watch[2].fd >= 0 ? 3 : 2, deadline ? &timeout : nullptr, nullptr);
    if (result < 0)
        return errno == EINTR ? EWait::kTimedOut : EWait::kHungUp;
    if (result == 0 || watch[0].revents == 0)
        return EWait::kTimedOut;
    if (watch[0].revents & events)
        return EWait::kReady;
    return EWait::kHungUp;   // POLLHUP, POLLERR or POLLNVAL without the readiness asked for
}

// How long bytes take on a line: its rate and the half bits of one character.
struct SLineTiming {
    std::int32_t rate = 0;
    int halfBits = 0;

    CTime For(std::int32_t byteCount) const
    {
        return CTime(std::int64_t(byteCount) * halfBits * 500'000'000 / rate);
    }
};

// The timing of the line `fd` is set to; none when its rate is unknown.
std::optional<SLineTiming> LineTimingOf(int fd)
{
    termios settings{};
    if (!ReadSettings(fd, &settings))
        return std::nullopt;
    const std::int32_t rate = RateFor(::cfgetispeed(&settings));
    if (rate <= 0)
        return std::nullopt;
    const tcflag_t c = settings.c_cflag;
    const int dataBits = (c & CSIZE) == CS5   ? 5
                         : (c & CSIZE) == CS6 ? 6
                         : (c & CSIZE) == CS7 ? 7
                                              : 8;
    // In half bits: the start bit, the data bits, the parity bit, the stop bits (CSTOPB is one
    // and a half of them with five data bits, two otherwise).
    const int halfBits =
        2 * (1 + dataBits + ((c & PARENB) ? 1 : 0)) + ((c & CSTOPB) ? (dataBits == 5 ? 3 : 4) : 2);
    return SLineTiming{rate, halfBits};
}

// Sleeps until `byteCount` bytes more can have come over a line of `timing`, or the read's
// deadline or a stop comes first; it does not watch for the bytes themselves. The deadline
// holds the interval limit from the last byte seen, so a pause longer than the interval still
// ends the read; bytes that came during the sleep count as arrived when they are read, at most
// the sleep's length after they came. The sleep is timed by `timer`, a timerfd: on time to the
// nanosecond, as the line's bytes are, where poll's own timeout would run up to the thread's
// timer slack (50 us by default) late on each of a road's thousand such waits. Without the
// timer, poll's timeout serves.
void WaitForRest(int fd, const SLineTiming& timing, std::int32_t byteCount,
                 const CTransferDeadline& deadline, std::optional<CTime> cut, int timer)
{
    std::optional<CTime> end = deadline.End(cut);
    const CTime rest = Now() + timing.For(byteCount);
    if (!end || rest < *end)
        end = rest;
    const auto seconds = std::chrono::floor<std::chrono::seconds>(*end);
    const itimerspec at{
        {0, 0},
        {static_cast<time_t>(seconds.count()), static_cast<long>((*end - seconds).count())}};
    // A hang-up ends the wait too; the read after it says so.
    if (timer >= 0 && ::timerfd_settime(timer, TFD_TIMER_ABSTIME, &at, nullptr) == 0)
        (void)WaitFor(fd, 0, std::nullopt, timer);
    else
        (void)WaitFor(fd, 0, end);
}

// How long a close waits for the bytes still queued to leave: a full 4 KiB driver buffer takes
// about two seconds at 19200 baud. Output held by XOFF or a stuck driver must not hang the close.
constexpr auto kDrainLimit = std::chrono::seconds(3);
constexpr auto kDrainPoll = std::chrono::milliseconds(2);

// tcdrain() waits without a limit; this waits until the driver's output queue is empty or the
// limit has passed. A driver that cannot tell (a pty answers 0) counts as drained.
void DrainOutput(int fd)
{
    const auto deadline = CClock::now() + kDrainLimit;
    int queued = 0;
    while (::ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0 && CClock::now() < deadline)
        ::usleep(static_cast<useconds_t>(std::chrono::microseconds(kDrainPoll).count()));
}

// A pty-backed line (a serial bridge, a container, the simulator) or a port another process
// keeps open stays live after the close: a programmer still streaming (a read-back after a
// failed verify) would have its bytes echoed back to it, and ^C and ^S acted on.
termios WithoutEchoOrSignals(termios settings)
{
    settings.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOPRT | ECHOKE | ISIG);
    return settings;
}

}   // namespace

struct CComPort::SOpenState {
    // The port as it was found, put back when it closes: a port another program uses next, or
    // a terminal named by mistake, is not left raw at 19200, nor an adapter in low-latency
    // mode. All but echo and the signal characters, which a line still live must not have.
    std::optional<termios> settings;
    std::optional<serial_struct> serialFlags;
    // The line as it is set, for the wait for the rest of a reply (none while its rate is
    // unknown): read when the port sets it, not at every reply. And the timer of that wait.
    std::optional<SLineTiming> line;
    CFileDescriptor restTimer{::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC)};

    // WriteSettings, and the line's timing then.
    bool Apply(int fd, const termios& wanted)
    {
        const bool applied = WriteSettings(fd, wanted);
        line = LineTimingOf(fd);
        return applied;
    }
};

CComPort::CComPort(const char* portName) : m_handle(kClosedHandle)
{
    OpenWith(portName, kLineBaudRate, kLineDataBits, kLineParityCheck, kLineParity, kLineStopBits);
}

CComPort::~CComPort()
{
    Close();
}

// Linux releases the descriptor even when close() reports an error, so the port is closed
// afterwards whatever close() says; holding on to the number would only risk closing a file
// that someone else has opened under it since.
bool CComPort::Close()
{
    if (!IsOpen())
        return true;
    const int fd = static_cast<int>(m_handle);
    if (m_openState) {
        // After the last bytes have left: a new speed set earlier would garble them.
        DrainOutput(fd);
        if (m_openState->settings)
            (void)::tcsetattr(fd, TCSANOW, &*m_openState->settings);
        // What the programmer sent and no one read is no one's: the next opener starts clean.
        (void)::tcflush(fd, TCIFLUSH);
        if (m_openState->serialFlags)
            (void)WriteSerialFlags(fd, *m_openState->serialFlags);
        m_openState.reset();
    }
    ReleaseOpenPort(fd);   // before the descriptor goes: no handler may touch it after
    ReleasePort(fd);
    m_handle = kClosedHandle;
    return true;
}

bool CComPort::OpenWith(const char* portName, std::int32_t baudRate, std::uint8_t byteSize,
                        std::uint32_t parityCheck, std::uint8_t parity, std::uint8_t stopBits)
{
    if (!Close())
        return false;
    m_lineHungUp = false;
    m_lastSystemError = 0;
    CFileDescriptor claimed = ClaimPort(portName ? portName : "", &m_openFailure);
    if (!claimed.IsOpen())
        return false;
    // Past every refusal: the port is ours, closed from now on by Close.
    m_handle = claimed.Release();
    const int fd = static_cast<int>(m_handle);
    m_openState = std::make_unique<SOpenState>();

    termios settings{};
    // A failed read leaves the zeroed record to build on, and nothing to put back.
    if (ReadSettings(fd, &settings)) {
        m_openState->settings = WithoutEchoOrSignals(settings);
        GuardOpenPort(fd, *m_openState->settings);   // for a program that must end at once
    }
    MakeRaw(settings);
    const bool valid = SetBaud(settings, baudRate) && SetByteSize(settings, byteSize) &&
                       SetParityScheme(settings, parity) && SetStopBitCount(settings, stopBits);
    SetParityCheck(settings, parityCheck & 1);
    const bool applied = valid && WriteSettings(fd, settings);
    m_openState->line = LineTimingOf(fd);

    // A pty has no modem signals and refuses this with ENOTTY; that is no reason to fail.
    (void)SetModemSignals(fd, TIOCM_DTR | TIOCM_RTS, true);
    m_openState->serialFlags = AskForLowLatency(fd);
    if (m_openState->serialFlags)
        GuardSerialFlags(fd, *m_openState->serialFlags);
    // A freshly opened port starts with empty buffers, as it does on Windows: bytes a device sent
    // while nobody listened (the rest of a stream a failed press walked away from) would
    // otherwise be read as the next press's replies.
    (void)::tcflush(fd, TCIOFLUSH);
    return applied;
}

std::int32_t CComPort::Read(std::int32_t byteCount, std::uint8_t* buffer)
{
    if (!IsOpen() || !TransferArgumentsValid(byteCount, buffer))
        return -1;
    const int fd = static_cast<int>(m_handle);
    CTransferDeadline deadline = m_timeouts.ReadDeadline(Now(), byteCount);
    std::int32_t received = 0;
    bool readable = false;
    bool waitedForRest = false;
    // Waits for bytes until the deadline or `cut`; false when the line hung up meanwhile.
    const auto awaitBytes = [&](std::optional<CTime> cut) {
        switch (WaitFor(fd, POLLIN, deadline.End(cut))) {
        case EWait::kReady:
            readable = true;
            return true;
        case EWait::kTimedOut:
            return true;
        case EWait::kHungUp:
            break;
        }
        m_lineHungUp = true;
        // poll names no code for a hang-up; a read of the hung-up line gives the system's own
        // (EIO on a terminal). What it might read is dropped with the failed read.
        std::uint8_t ignored = 0;
        m_lastSystemError = ::read(fd, &ignored, 1) < 0 ? errno : 0;
        return false;
    };
    // Right after a request nothing of its reply is in yet: the read begins with the wait, which
    // ends at once when bytes are there, rather than with a read that finds none.
    if (const auto cut = StopCut();
        byteCount > 0 && !deadline.Expired(Now(), cut) && !awaitBytes(cut))
        return -1;
    while (received < byteCount) {
        const ssize_t n =
            ::read(fd, buffer + received, static_cast<std::size_t>(byteCount - received));
        if (n > 0) {
            received += static_cast<std::int32_t>(n);
            deadline.BytesArrived(Now());
            readable = false;
            // The rest cannot be in before the line has carried it: one wait for all of it, not
            // a wake for every byte. A sender that lags behind the line is then followed byte
            // by byte again until its next bytes come.
            waitedForRest = !waitedForRest && received < byteCount && m_openState->line;
            if (waitedForRest)
                WaitForRest(fd, *m_openState->line, byteCount - received, deadline, StopCut(),
                            m_openState->restTimer.Get());
            continue;
        }
        waitedForRest = false;
        if (n < 0 && errno == EINTR)
            continue;
        // EIO: the other end of the line has gone. An idle raw tty reads 0 bytes; one that poll
        // called readable and that still reads nothing has been hung up.
        if ((n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) || readable) {
            m_lineHungUp = true;
            m_lastSystemError = n < 0 ? errno : 0;
            return -1;
        }
        const auto cut = StopCut();
        if (deadline.Expired(Now(), cut))
            break;
        if (!awaitBytes(cut))
            return -1;
    }
    return received;
}

std::int32_t CComPort::Write(std::int32_t byteCount, const std::uint8_t* buffer)
{
    if (!IsOpen() || !TransferArgumentsValid(byteCount, buffer))
        return -1;
    const int fd = static_cast<int>(m_handle);
    const CTransferDeadline deadline = m_timeouts.WriteDeadline(Now(), byteCount);
    std::int32_t written = 0;
    while (written < byteCount) {
        const ssize_t n =
            ::write(fd, buffer + written, static_cast<std::size_t>(byteCount - written));
        if (n > 0) {
            written += static_cast<std::int32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            m_lineHungUp = true;
            m_lastSystemError = errno;
            return -1;
        }
        if (deadline.Expired(Now()))
            break;
        if (WaitFor(fd, POLLOUT, deadline.End()) == EWait::kHungUp) {
            m_lineHungUp = true;
            m_lastSystemError = 0;
            return -1;
        }
    }
    return written;
}

bool CComPort::SetBaudRate(std::int32_t baudRate)
{
    termios settings{};
    const int fd = static_cast<int>(m_handle);
    return IsOpen() && ReadSettings(fd, &settings) && SetBaud(settings, baudRate) &&
           m_openState->Apply(fd, settings);
}

bool CComPort::SetParity(std::uint32_t parityCheck, std::uint8_t parity)
{
    termios settings{};
    const int fd = static_cast<int>(m_handle);
    if (!IsOpen() || !ReadSettings(fd, &settings) || !SetParityScheme(settings, parity))
        return false;
    SetParityCheck(settings, parityCheck & 1);
    return m_openState->Apply(fd, settings);
}

bool CComPort::SetStopBits(std::uint8_t stopBits)
{
    termios settings{};
    const int fd = static_cast<int>(m_handle);
    return IsOpen() && ReadSettings(fd, &settings) && SetStopBitCount(settings, stopBits) &&
           m_openState->Apply(fd, settings);
}

std::int32_t CComPort::GetBaudRate()
{
    termios settings{};
    if (!IsOpen() || !ReadSettings(static_cast<int>(m_handle), &settings))
        return -1;
    return RateFor(::cfgetospeed(&settings));
}

std::int32_t CComPort::GetParity()
{
    termios settings{};
    if (!IsOpen() || !ReadSettings(static_cast<int>(m_handle), &settings))
        return -1;
    return ParitySchemeOf(settings);
}

bool CComPort::GetParityCheck()
{
    termios settings{};
    return IsOpen() && ReadSettings(static_cast<int>(m_handle), &settings) &&
           (settings.c_iflag & INPCK) != 0;
}

bool CComPort::IsOpen()
{
    return m_handle != kClosedHandle;
}

// What the text does not name stays as the driver has it.
bool CComPort::Configure(const char* mode)
{
    SLineMode parsed;
    termios settings{};
    const int fd = static_cast<int>(m_handle);
    if (!IsOpen() || !mode || !ParseModeText(mode, &parsed) || !ReadSettings(fd, &settings))
        return false;
    const bool valid = (!parsed.baudRate || SetBaud(settings, *parsed.baudRate)) &&
                       (!parsed.byteSize || SetByteSize(settings, *parsed.byteSize)) &&
                       (!parsed.parity || SetParityScheme(settings, *parsed.parity)) &&
                       (!parsed.stopBits || SetStopBitCount(settings, *parsed.stopBits));
    return valid && m_openState->Apply(fd, settings);
}

bool CComPort::PurgeInput()
{
    return IsOpen() && ::tcflush(static_cast<int>(m_handle), TCIFLUSH) == 0;
}

bool CComPort::PurgeOutput()
{
    return IsOpen() && ::tcflush(static_cast<int>(m_handle), TCOFLUSH) == 0;
}

bool CComPort::EscapeFunction(std::uint32_t code)
{
    if (!IsOpen())
        return false;
    const int fd = static_cast<int>(m_handle);
    switch (code) {
    case kSetXoff:
        return ::tcflow(fd, TCOOFF) == 0;   // output held as if XOFF had come
    case kSetXon:
        return ::tcflow(fd, TCOON) == 0;
    case kSetRts:
        return SetModemSignals(fd, TIOCM_RTS, true);
    case kClrRts:
        return SetModemSignals(fd, TIOCM_RTS, false);
    case kSetDtr:
        return SetModemSignals(fd, TIOCM_DTR, true);
    case kClrDtr:
        return SetModemSignals(fd, TIOCM_DTR, false);
    case kSetBreak:
        return ::ioctl(fd, TIOCSBRK) == 0;
    case kClrBreak:
        return ::ioctl(fd, TIOCCBRK) == 0;
    default:
        return false;
    }
}

bool CComPort::DropDtr(bool drop)
{
    return IsOpen() && SetModemSignals(static_cast<int>(m_handle), TIOCM_DTR, !drop);
}
