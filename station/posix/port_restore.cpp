#include "station/port_restore.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "file_descriptor/file_descriptor.h"

bool RestorePort(const std::string& port, std::string* done, std::string* error)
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
    *done = "cleared the port's exclusive flag";
    return true;
}
