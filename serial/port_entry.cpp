/*
 * Returns what follows the last slash or backslash, or the whole name when it has neither.
 */
#include "serial/port_list.h"

std::string ShortDeviceName(const std::string& device)
{
    const auto slash = device.find_last_of("/\\");
    return slash == std::string::npos ? device : device.substr(slash + 1);
}
