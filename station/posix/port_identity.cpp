#include "station/port_identity.h"

#include <sys/stat.h>

std::string PortIdentity(const std::string& port)
{
    struct stat device {};
    // stat follows symbolic links: every name of the device ends at the same device number.
    if (::stat(port.c_str(), &device) == 0 && S_ISCHR(device.st_mode))
        return "rdev " + std::to_string(static_cast<unsigned long long>(device.st_rdev));
    return port;
}
