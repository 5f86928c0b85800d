#pragma once
// The serial ports this machine has, for a user choosing one: the COMn names that resolve to a
// device, then USB and ACM adapters by their stable /dev/serial/by-id names.

#include <string>
#include <vector>

struct SPortEntry {
    std::string name;     // what to give as the port name: "COM1", "/dev/serial/by-id/usb-..."
    std::string device;   // the device it stands for: "/dev/ttyS0", "/dev/ttyUSB0"
};

// `devRoot` is "/dev" on a real machine; tests point it at a fixture directory.
std::vector<SPortEntry> ListSerialPorts(const std::string& devRoot = "/dev");
