#include <emscripten.h>

#include "serial/port_list.h"

namespace {

// clang-format off
EM_ASYNC_JS(int, WebSerialPortGone, (const char* name, double withinMs), {
    return await Module.webSerial.goneWithin(UTF8ToString(name), withinMs) ? 1 : 0;
});
// clang-format on

}   // namespace

// The browser says a granted port went away with its disconnect event, which may come a moment
// after the stream ended.
bool PortGoneWithin(const std::string& portName, unsigned milliseconds)
{
    return WebSerialPortGone(portName.c_str(), milliseconds) != 0;
}
