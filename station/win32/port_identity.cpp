#include "station/port_identity.h"

#include <cctype>

std::string PortIdentity(const std::string& port)
{
    // "com7", "COM7" and "\\.\COM7" open the same port.
    std::string name = port.rfind("\\\\.\\", 0) == 0 ? port.substr(4) : port;
    for (char& c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return name;
}
