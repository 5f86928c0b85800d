#include "station/port_restore.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "file_descriptor/file_descriptor.h"

namespace {

// The record the road handed over; false when `hex` is none (or not this platform's record).
bool Decode(const std::string& hex, termios* settings)
{
    if (hex.size() != 2 * sizeof *settings)
        return false;
    auto* bytes = reinterpret_cast<unsigned char*>(settings);
    for (std::size_t i = 0; i < sizeof *settings; ++i) {
        const std::string pair = hex.substr(2 * i, 2);
        char* end = nullptr;
        bytes[i] = static_cast<unsigned char>(std::strtoul(pair.c_str(), &end, 16));
        if (*end != '\0')
            return false;
    }
    return true;
}

}   // namespace

bool RestorePort(const std::string& port, const std::string& settings, std::string* done,
                 std::string* error)
{
    // Non-blocking: a port whose carrier is down must not hold the station; no controlling
    // terminal: the station's session is not the port's.
    const CFileDescriptor fd(::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.IsOpen()) {
        // The last close of a real adapter's device takes the flag with it; a line that is
        // still held elsewhere keeps it, and only root may open it then.
        *error = errno == EBUSY ? "it is still exclusive, and only root may open it now"
                                : std::strerror(errno);
        return false;
    }
    if (::ioctl(fd.Get(), TIOCNXCL) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    // What the programmer sent to the dead road is no one's.
    (void)::tcflush(fd.Get(), TCIFLUSH);
    termios found{};
    if (Decode(settings, &found) && ::tcsetattr(fd.Get(), TCSANOW, &found) == 0)
        *done = "put the port's settings back and cleared its exclusive flag";
    else
        *done = "cleared the port's exclusive flag";
    return true;
}
