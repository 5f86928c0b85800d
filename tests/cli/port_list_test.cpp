// The port list a person chooses from: COMn names with a UART behind them, then adapters by
// stable name, each with what a person knows it by; the console marked, never a choice. The
// /dev, /proc and /sys it reads are a fixture's own.

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "serial/port_list.h"
#include "serial/posix/terminal_refusal.h"
#include "services/open_failure_words.h"
#include "tests/support/cli_run.h"
#include "tests/support/device_holder.h"
#include "tests/support/fake_machine.h"
#include "tests/support/pty_pair.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const std::vector<SPortEntry>& ports)
{
    std::vector<std::string> names;
    for (const auto& port : ports)
        names.push_back(port.name);
    return names;
}

}   // namespace

TEST(PortListTest, ComNamesThenAdaptersByStableName)
{
    CFakeMachine machine;
    for (const char* name : {"ttyS0", "ttyS2", "ttyUSB0", "ttyUSB1", "ttyACM0", "tty0", "null"})
        machine.Write("dev/" + std::string(name), "");
    machine.Symlink("dev/serial/by-id/usb-FTDI_Serial_A1B2-if00-port0", "../../ttyUSB1");

    const auto ports = ListSerialPorts(machine.Roots());
    const std::string dev = machine.Root("dev") + "/";
    EXPECT_EQ(Names(ports),
              (std::vector<std::string>{"COM1", "COM3",
                                        dev + "serial/by-id/usb-FTDI_Serial_A1B2-if00-port0",
                                        dev + "ttyACM0", dev + "ttyUSB0"}));
    EXPECT_EQ(ports[2].device, fs::canonical(dev + "ttyUSB1").string());
    EXPECT_EQ(ports[0].device, dev + "ttyS0");
    // Without sysfs the stable name says what the adapter is.
    EXPECT_EQ(ports[2].description, "FTDI Serial A1B2");
    EXPECT_EQ(PortEntryLabel(ports[2]), "FTDI Serial A1B2 - ttyUSB1");
    EXPECT_EQ(PortEntryLabel(ports[0]), "COM1");
}

// The 8250 driver registers ttyS0..ttyS3 whether a chip is there or not; sysfs's type (0 is
// PORT_UNKNOWN) and /proc/tty/driver/serial ("uart:unknown", for root) tell the empty ones.
TEST(PortListTest, PortsWithoutAUartAreLeftOut)
{
    CFakeMachine machine;
    for (const char* name : {"ttyS0", "ttyS1", "ttyS2", "ttyS3"})
        machine.Write("dev/" + std::string(name), "");
    machine.Write("sys/class/tty/ttyS0/type", "4\n");
    machine.Write("sys/class/tty/ttyS1/type", "0\n");
    machine.Write("proc/tty/driver/serial", "serinfo:1.0 driver revision:\n"
                                            "0: uart:16550A port:000003F8 irq:4 tx:0 rx:0\n"
                                            "1: uart:unknown port:000002F8 irq:3\n"
                                            "2: uart:16550A port:000003E8 irq:4 tx:0 rx:0\n"
                                            "3: uart:unknown port:000002E8 irq:3\n");
    EXPECT_EQ(Names(ListSerialPorts(machine.Roots())), (std::vector<std::string>{"COM1", "COM3"}));
}

TEST(PortListTest, UsbAdapterDescribedFromSysfs)
{
    CFakeMachine machine;
    machine.Write("dev/ttyUSB0", "");
    machine.Write("dev/ttyACM0", "");
    machine.Write("dev/ttyUSB1", "");
    PlugUsbAdapter(machine, "ttyUSB0", "1-1",
                   {{"idVendor", "0403"},
                    {"idProduct", "6001"},
                    {"manufacturer", "FTDI"},
                    {"product", "FT232R USB UART"},
                    {"serial", "A12345"}});
    PlugUsbAdapter(machine, "ttyACM0", "1-2",
                   {{"idVendor", "2341"}, {"idProduct", "0043"}, {"manufacturer", "Arduino"}});
    PlugUsbAdapter(machine, "ttyUSB1", "1-3", {{"idVendor", "1a86"}, {"idProduct", "7523"}});

    const auto ports = ListSerialPorts(machine.Roots());
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(PortEntryLabel(ports[0]), "Arduino - ttyACM0");   // no product: the maker
    EXPECT_EQ(ports[0].usbId, "2341:0043");
    EXPECT_EQ(PortEntryLabel(ports[1]), "FT232R USB UART A12345 - ttyUSB0");
    EXPECT_EQ(ports[1].usbId, "0403:6001");
    EXPECT_EQ(PortEntryLabel(ports[2]), "USB serial adapter 1a86:7523 - ttyUSB1");
}

// The console is listed, so that a person sees where COM1 went, but marked as refused.
TEST(PortListTest, ConsoleIsMarkedRefused)
{
    const CPtyPair pty;
    const std::string& path = pty.SlavePath();
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);

    CFakeMachine machine;
    machine.Symlink("dev/ttyS0", path);
    machine.Write("dev/ttyS1", "");
    machine.Write("proc/consoles", "ttyS0                -W- (EC p a)    " +
                                       std::to_string(::major(info.st_rdev)) + ":" +
                                       std::to_string(::minor(info.st_rdev)) + "\n");
    const auto ports = ListSerialPorts(machine.Roots());

    ASSERT_EQ(Names(ports), (std::vector<std::string>{"COM1", "COM2"}));
    EXPECT_EQ(ports[0].refusal, EOpenFailureKind::kConsole);
    EXPECT_EQ(PortEntryLabel(ports[0]), "COM1 (refused: this machine's console)");
    EXPECT_EQ(ports[1].refusal, EOpenFailureKind::kNone);
}

// A port with a login prompt on it is the terminal of the getty's session: marked the same way.
TEST(PortListTest, AGettysPortIsMarkedRefused)
{
    const CPtyPair pty;
    const std::string& path = pty.SlavePath();
    CDeviceHolder getty = CDeviceHolder::SessionOn(path, "agetty");
    ASSERT_TRUE(getty.Ready());

    CFakeMachine machine;
    machine.Write("dev/ttyS0", "");
    machine.Symlink("dev/ttyS1", path);
    UseSystemFolders({});   // the sessions are this machine's own
    const auto ports = ListSerialPorts(machine.Roots());

    ASSERT_EQ(Names(ports), (std::vector<std::string>{"COM1", "COM2"}));
    EXPECT_EQ(ports[0].refusal, EOpenFailureKind::kNone);
    EXPECT_EQ(ports[1].refusal, EOpenFailureKind::kSessionTerminal);
    EXPECT_EQ(PortEntryLabel(ports[1]), "COM2 (refused: the terminal of another session)");
}

TEST(PortListTest, MissingDirectoryGivesNothing)
{
    EXPECT_TRUE(
        ListSerialPorts({"/nonexistent/dev", "/nonexistent/proc", "/nonexistent/sys"}).empty());
}
