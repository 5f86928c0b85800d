// The browser says nothing of the adapter behind a Web Serial port, its latency timer included.

#include "services/adapter_latency.h"

std::string AdapterLatencyNote(const std::string&, ERoad)
{
    return {};
}
