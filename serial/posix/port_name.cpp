#include <cctype>
#include <string>

#include "serial/com_port.h"

namespace {

// Windows port names are case-blind, and settings files written by hand say "com3" as often as
// "COM3". No leading zero: "COM01" is no port name there either.
int ComNumber(const std::string& name)
{
    if (name.size() < 4 || name.size() > 7)
        return 0;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i])
            return 0;
    if (name[3] == '0')
        return 0;
    int number = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return 0;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

// A bare name is looked up under /dev/ and must stay there; a path has no use for ".." either.
bool HasParentStep(const std::string& name)
{
    std::string::size_type start = 0;
    for (;;) {
        const auto end = name.find('/', start);
        if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") ==
            0)
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

}   // namespace

std::string ResolvePortName(const std::string& portName)
{
    if (portName.empty() || HasParentStep(portName))
        return {};
    if (const int number = ComNumber(portName))
        return "/dev/ttyS" + std::to_string(number - 1);
    if (portName.front() == '/')
        return portName;
    return "/dev/" + portName;
}
