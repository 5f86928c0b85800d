// What the port dialogs' reach into a port does alike on POSIX and Windows.

#include "serial/port_lines.h"

#include "serial/com_port.h"

std::string CPortLines::DevicePath(const std::string& portName) const
{
    return ResolvePortName(portName);
}
