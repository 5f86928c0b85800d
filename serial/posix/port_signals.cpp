#include "serial/port_signals.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>

#include "serial/com_port.h"
#include "serial/posix/port_door.h"

namespace {

SLineState ReadLineState(int fd, const std::string& device)
{
    SLineState state;
    state.device = device;
    termios settings{};
    if (::tcgetattr(fd, &settings) == 0) {
        state.baudRate = std::max(0, RateFor(::cfgetospeed(&settings)));
        switch (settings.c_cflag & CSIZE) {
        case CS5:
            state.dataBits = 5;
            break;
        case CS6:
            state.dataBits = 6;
            break;
        case CS7:
            state.dataBits = 7;
            break;
        default:
            state.dataBits = 8;
            break;
        }
        state.parity = (settings.c_cflag & PARENB) == 0   ? 'N'
                       : (settings.c_cflag & PARODD) != 0 ? 'O'
                                                          : 'E';
        state.stopBits = (settings.c_cflag & CSTOPB) != 0 ? 2 : 1;
        state.waitsForCts = (settings.c_cflag & CRTSCTS) != 0;
    }
    int lines = 0;
    if (::ioctl(fd, TIOCMGET, &lines) == 0) {
        state.modemSignalsKnown = true;
        state.dtr = (lines & TIOCM_DTR) != 0;
        state.rts = (lines & TIOCM_RTS) != 0;
        state.cts = (lines & TIOCM_CTS) != 0;
        state.dsr = (lines & TIOCM_DSR) != 0;
        state.dcd = (lines & TIOCM_CAR) != 0;
        state.ri = (lines & TIOCM_RNG) != 0;
    }
    return state;
}

// The fixed line state on termios: every field not named stays as read. Linux has one flag
// for CTS on output and RTS on input; with it RTS stays on while the driver can take bytes,
// which is the nearest it comes to "output waits for CTS, RTS simply on".
void WriteFixedState(int fd)
{
    termios settings{};
    (void)::tcgetattr(fd, &settings);
    ::cfsetispeed(&settings, B19200);
    ::cfsetospeed(&settings, B19200);
    settings.c_cflag = (settings.c_cflag & ~(CSIZE | PARENB | CSTOPB)) | CS8 | CRTSCTS;
    settings.c_iflag &= ~INPCK;
    (void)::tcsetattr(fd, TCSANOW, &settings);
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)::ioctl(fd, TIOCMBIS, &lines);
}

}   // namespace

bool CPortSignals::ApplyFixedState(const std::string& portName,
                                   const std::function<void(const SLineState&)>& whileHeld,
                                   SOpenFailure* failure) const
{
    SOpenFailure why;
    CFileDescriptor port = ClaimPort(DevicePath(portName), &why);
    if (failure)
        *failure = why;
    if (!port.IsOpen())
        return false;
    WriteFixedState(port.Get());
    if (whileHeld)
        whileHeld(ReadLineState(port.Get(), why.device));
    ReleasePort(port.Release());
    return true;
}
