#include "serial/posix/port_door.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "serial/com_port.h"
#include "serial/posix/serial_flags.h"
#include "serial/posix/terminal_refusal.h"

namespace {

struct SBaudRate {
    std::int32_t rate;
    speed_t speed;
};
constexpr SBaudRate kBaudRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// The 8250 driver registers ttyS0..ttyS3 whether or not a chip answers at their addresses;
// such a port opens, and then fails every call with EIO. Its record names the address it
// probed and no UART type. USB serial drivers report no type for every adapter, but no address
// either: a port without a type is refused only when the driver probed an address for it.
bool HasNoUart(int fd)
{
    serial_struct record{};
    return ReadSerialFlags(fd, &record) && record.type == PORT_UNKNOWN &&
           (record.port != 0 || record.iomem_base != nullptr);
}

}   // namespace

std::optional<speed_t> SpeedFor(std::int32_t rate)
{
    for (const auto& entry : kBaudRates)
        if (entry.rate == rate)
            return entry.speed;
    return std::nullopt;
}

std::int32_t RateFor(speed_t speed)
{
    for (const auto& entry : kBaudRates)
        if (entry.speed == speed)
            return entry.rate;
    return -1;
}

CFileDescriptor ClaimPort(const std::string& portName, SOpenFailure* failure)
{
    const std::string device = ResolvePortName(portName);
    *failure = OpenFailureFor(0, device);
    const auto fail = [&](int code, EOpenFailureKind kind = EOpenFailureKind::kNone,
                          const char* reason = nullptr) {
        *failure = OpenFailureFor(code, device);
        if (kind != EOpenFailureKind::kNone) {
            failure->kind = kind;
            failure->reason = reason;
        }
        return CFileDescriptor();
    };
    if (device.empty() && portName.empty())
        return fail(ENOENT);
    if (device.empty())   // our own refusal, not the OS's: the file the name points at may exist
        return fail(EINVAL, EOpenFailureKind::kRefusedName, "the name steps out of /dev/");

    // The console and the user's own terminal are refused before they are even opened (an
    // open can move a port's modem signals), and again by what was opened, in case the name
    // was pointed elsewhere in between.
    const auto refusedTerminal = [&](const struct stat& info, int openedFd) {
        SDeviceOpener owner;
        const EOpenFailureKind kind = TerminalRefusal(info, openedFd, &owner);
        if (kind == EOpenFailureKind::kNone)
            return false;
        fail(EPERM, kind, TerminalRefusalReason(kind));
        failure->holderId = owner.processId;
        failure->holderName = owner.name;
        return true;
    };
    struct stat named {};
    if (::stat(device.c_str(), &named) == 0 && refusedTerminal(named, -1))
        return {};

    // O_NONBLOCK: a port without carrier would otherwise block the open until DCD rises.
    CFileDescriptor port(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!port.IsOpen())
        return fail(errno);
    const int fd = port.Get();
    // Closed before the failure is classified: our own lock must not be named as the holder.
    const auto refuse = [&](int code, EOpenFailureKind kind = EOpenFailureKind::kNone,
                            const char* reason = nullptr) {
        port.Close();
        return fail(code, kind, reason);
    };
    if (HasNoUart(fd))
        return refuse(ENXIO, EOpenFailureKind::kNoUart, "there is no UART behind the name");
    if (!::isatty(fd))
        return refuse(ENOTTY);
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && refusedTerminal(opened, fd))
        return {};
    // The lock first: a busy port must be left as its owner set it, exclusive flag included.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return refuse(errno);
    if (::ioctl(fd, TIOCEXCL) != 0)
        return refuse(errno);
    return port;
}

void ReleasePort(int fd)
{
    (void)::ioctl(fd, TIOCNXCL);
    (void)::close(fd);
}
