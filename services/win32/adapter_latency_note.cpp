// The adapter's latency timer as Windows keeps it: FTDI's driver stores it in the registry, in
// the port's device instance, where any user may read it.

#include "services/adapter_latency.h"
#include "services/win32/registry_reader.h"

std::string AdapterLatencyNote(const std::string& portName, ERoad road)
{
    const CWindowsRegistry registry;
    const auto latency = FtdiLatencyTimerMs(registry, portName);
    return latency ? AdapterLatencyNote(portName, *latency, road) : std::string();
}
