// On Linux the port asks the adapter's driver for its low-latency mode when it opens (and gives
// the user's setting back when it closes): there is nothing to tell the user before a press.

#include "services/adapter_latency.h"

std::string AdapterLatencyNote(const std::string&, ERoad)
{
    return {};
}
