// What the port dialogs' reach into a port does alike on POSIX and Windows.

#include "serial/port_signals.h"

#include "serial/com_port.h"

std::string CPortSignals::DevicePath(const std::string& portName) const
{
    return ResolvePortName(portName);
}
