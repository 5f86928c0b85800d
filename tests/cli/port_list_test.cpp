// The port list a user chooses from: COMn names that exist, then adapters by stable name.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "serial/port_list.h"
#include "tests/support/cli_run.h"

namespace fs = std::filesystem;

TEST(PortListTest, ComNamesThenAdaptersByStableName)
{
    CTempDir dev;
    for (const char* name : {"ttyS0", "ttyS2", "ttyUSB0", "ttyUSB1", "ttyACM0", "tty0", "null"})
        std::ofstream(dev.File(name)).put('\0');
    fs::create_directories(dev.File("serial/by-id"));
    fs::create_symlink("../../ttyUSB1", dev.File("serial/by-id/usb-FTDI_Serial_A1B2-if00-port0"));

    const auto ports = ListSerialPorts(dev.Path());
    std::vector<std::string> names;
    for (const auto& port : ports)
        names.push_back(port.name);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "COM1", "COM3", dev.File("serial/by-id/usb-FTDI_Serial_A1B2-if00-port0"),
                         dev.File("ttyACM0"), dev.File("ttyUSB0")}));
    EXPECT_EQ(ports[2].device, fs::canonical(dev.File("ttyUSB1")).string());
    EXPECT_EQ(ports[0].device, dev.File("ttyS0"));
}

TEST(PortListTest, MissingDirectoryGivesNothing)
{
    EXPECT_TRUE(ListSerialPorts("/nonexistent/dev").empty());
}
