#include "services/port_lines.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "serial/com_port.h"

namespace {

namespace fs = std::filesystem;

constexpr char kByIdFolder[] = "/dev/serial/by-id";
// Kernel names of the adapters people plug in: USB serial, USB modems (CDC ACM), on-board
// UARTs of small boards.
constexpr const char* kAdapterPrefixes[] = {"ttyUSB", "ttyACM", "ttyAMA", "rfcomm"};

struct SSpeed {
    speed_t code;
    int baudRate;
};
constexpr SSpeed kSpeeds[] = {
    {B300, 300},     {B600, 600},     {B1200, 1200},     {B2400, 2400},     {B4800, 4800},
    {B9600, 9600},   {B19200, 19200}, {B38400, 38400},   {B57600, 57600},   {B115200, 115200},
    {B230400, 230400},
};

int BaudRateOf(speed_t code)
{
    for (const SSpeed& speed : kSpeeds) {
        if (speed.code == code) {
            return speed.baudRate;
        }
    }
    return 0;
}

// Orders ttyUSB2 before ttyUSB10.
bool NaturalLess(const std::string& a, const std::string& b)
{
    const auto split = [](const std::string& s) {
        const std::size_t digits = s.find_last_not_of("0123456789") + 1;
        const std::string number = s.substr(digits);
        return std::make_pair(s.substr(0, digits), number.empty() ? -1L : std::stol(number));
    };
    return split(a) < split(b);
}

SLineState ReadLineState(int fd, const std::string& device)
{
    SLineState state;
    state.device = device;
    termios settings {};
    if (::tcgetattr(fd, &settings) == 0) {
        state.baudRate = BaudRateOf(::cfgetospeed(&settings));
        switch (settings.c_cflag & CSIZE) {
        case CS5: state.dataBits = 5; break;
        case CS6: state.dataBits = 6; break;
        case CS7: state.dataBits = 7; break;
        default: state.dataBits = 8; break;
        }
        state.parity = (settings.c_cflag & PARENB) == 0 ? 'N'
                       : (settings.c_cflag & PARODD) != 0 ? 'O' : 'E';
        state.stopBits = (settings.c_cflag & CSTOPB) != 0 ? 2 : 1;
        state.waitsForCts = (settings.c_cflag & CRTSCTS) != 0;
    }
    int lines = 0;
    if (::ioctl(fd, TIOCMGET, &lines) == 0) {
        state.modemLinesKnown = true;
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
    termios settings {};
    (void)::tcgetattr(fd, &settings);
    ::cfsetispeed(&settings, B19200);
    ::cfsetospeed(&settings, B19200);
    settings.c_cflag = (settings.c_cflag & ~(CSIZE | PARENB | CSTOPB)) | CS8 | CRTSCTS;
    settings.c_iflag &= ~INPCK;
    (void)::tcsetattr(fd, TCSANOW, &settings);
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)::ioctl(fd, TIOCMBIS, &lines);
}

}  // namespace

std::string CPortLines::DevicePath(const std::string& portName) const
{
    return ResolvePortName(portName);
}

std::vector<std::string> CPortLines::PresentDevices() const
{
    // Error codes throughout: a device that vanishes while we look must not end the dialog.
    std::error_code error;
    std::vector<std::string> byId;
    std::set<std::string> covered;
    for (fs::directory_iterator entry(kByIdFolder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code ignored;
        const fs::path device = fs::canonical(entry->path(), ignored);
        if (!ignored) {
            byId.push_back(entry->path().string());
            covered.insert(device.string());
        }
    }
    std::sort(byId.begin(), byId.end());

    error.clear();
    std::vector<std::string> bare;
    for (fs::directory_iterator entry("/dev", error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const bool adapter = std::any_of(std::begin(kAdapterPrefixes), std::end(kAdapterPrefixes),
                                         [&](const char* prefix) { return name.starts_with(prefix); });
        if (adapter && covered.count(entry->path().string()) == 0) {
            bare.push_back(entry->path().string());
        }
    }
    std::sort(bare.begin(), bare.end(), NaturalLess);
    byId.insert(byId.end(), bare.begin(), bare.end());
    return byId;
}

bool CPortLines::ApplyFixedState(const std::string& portName,
                                 const std::function<void(const SLineState&)>& whileHeld) const
{
    const std::string device = DevicePath(portName);
    // Non-blocking so that a port without carrier cannot hang the dialog in open().
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Exclusive, as the update opens it: a port another program holds is left alone.
    if (!::isatty(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return false;
    }
    WriteFixedState(fd);
    if (whileHeld) {
        whileHeld(ReadLineState(fd, device));
    }
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
    return true;
}
