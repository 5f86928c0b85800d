#include <gtest/gtest.h>

#include "serial/com_port.h"

namespace {

TEST(ResolvePortName, NamesAndDevices)
{
    const std::pair<std::string, std::string> cases[] = {
        {"COM1", "/dev/ttyS0"},
        {"COM10", "/dev/ttyS9"},
        {"com3", "/dev/ttyS2"},
        {"COM0", "/dev/COM0"},   // no such COM port: an ordinary name
        {"COM01", "/dev/COM01"},
        {"COMX", "/dev/COMX"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"/tmp/korvel-sim", "/tmp/korvel-sim"},
        {"ttyUSB0", "/dev/ttyUSB0"},
        {"serial/by-id/usb-FTDI_FT232R-if00-port0", "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"},
        {"..data", "/dev/..data"},
        // Refused: nothing to open, and a bare name may not leave /dev/.
        {"", ""},
        {"..", ""},
        {"../etc/passwd", ""},
        {"serial/../../etc/shadow", ""},
        {"/dev/../etc/passwd", ""},
        {"ttyS0/..", ""},
    };
    for (const auto& [name, device] : cases)
        EXPECT_EQ(ResolvePortName(name), device) << '"' << name << '"';
}

}   // namespace
