#pragma once
// The serial ports this machine has, for a person choosing one: the COMn names with a UART
// behind them, then USB and ACM adapters, by their stable /dev/serial/by-id names where the
// system gives them. Every front end (korvel-update --list-ports, both port dialogs, a station)
// shows the same entries.

#include <optional>
#include <string>
#include <vector>

#include "serial/open_failure.h"

struct SPortEntry {
    // What to give as the port name, and what a settings file keeps: "COM1",
    // "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0", "COM7" on Windows.
    std::string name{};
    // The device the name stands for: "/dev/ttyS0", "/dev/ttyUSB0", "\\.\COM12".
    std::string device{};
    // What a person knows the port by, "" where the system says nothing: a USB adapter's
    // product and serial number ("FT232R USB UART A12345"), Windows' friendly name for it.
    std::string description{};
    // A USB adapter's vendor and product number ("0403:6001"), "" for other ports.
    std::string usbId{};
    // kConsole or kControllingTerminal for a port that every open refuses (this machine's
    // console, the terminal the program runs in): listed so that a person sees why it is no
    // choice, never offered as one. kNone for every port that can be chosen.
    EOpenFailureKind refusal = EOpenFailureKind::kNone;
};

// Where the list looks. A real machine's folders by default; tests point them at a fixture.
// The console is told by the folders serial/posix's terminal refusal is given.
struct SPortListRoots {
    std::string dev = "/dev";
    std::string proc = "/proc";
    std::string sys = "/sys";
};

// No port is opened to make the list: an open can move a port's modem signals.
std::vector<SPortEntry> ListSerialPorts(const SPortListRoots& roots = {});

// The USB device a tty hangs off, as sysfs words it: the texts are the kernel's copy of what the
// device itself said, so whoever puts them into a rule or a file name checks them first.
struct SUsbAdapter {
    std::string vendorId{};    // "0403"
    std::string productId{};   // "6001"
    std::string product{};     // "FT232R USB UART"; "" when the device names none
    std::string manufacturer{};
    std::string serial{};   // "A12345"; "" when the device has no serial number
};

// The USB device above `device` ("/dev/ttyUSB0", or a symbolic link to it) under roots.sys; none
// for a port that is no USB adapter, and everywhere on a system without sysfs.
std::optional<SUsbAdapter> FindUsbAdapter(const SPortListRoots& roots, const std::string& device);

// The device's own short name, as a person reads it beside a description: "ttyUSB0", "COM12".
std::string ShortDeviceName(const std::string& device);

// Whether `device` (a listed or resolved device path) goes within `waitMs`: after a road that
// broke, whether the adapter was unplugged. The kernel hangs a pulled adapter's line up before
// it removes its device node, so the road's failure comes first and the node goes a little
// later. A `waitMs` of 0 looks once, at once. False where the platform cannot tell (the
// browser).
bool PortGoneWithin(const std::string& device, unsigned waitMs);
