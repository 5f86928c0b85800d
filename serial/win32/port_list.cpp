// The serial ports Windows knows: the values of HARDWARE\DEVICEMAP\SERIALCOMM, where every
// serial driver (the machine's own ports, USB adapters) enters the COM name it gave its device.

#include "serial/port_list.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "serial/com_port.h"

namespace {

unsigned ComNumber(const std::string& name) {
    return name.size() > 3 ? static_cast<unsigned>(std::strtoul(name.c_str() + 3, nullptr, 10)) : 0;
}

}  // namespace

std::vector<SPortEntry> ListSerialPorts(const std::string&) {
    std::vector<SPortEntry> ports;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS) {
        return ports;
    }
    for (DWORD index = 0;; ++index) {
        char valueName[256];
        DWORD valueNameLength = sizeof valueName;
        char data[256] = {};
        DWORD dataLength = sizeof data - 1;
        DWORD type = 0;
        const LONG result = RegEnumValueA(key, index, valueName, &valueNameLength, nullptr, &type,
                                          reinterpret_cast<BYTE*>(data), &dataLength);
        if (result == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (result != ERROR_SUCCESS || type != REG_SZ) {
            continue;
        }
        const std::string name(data);
        ports.push_back({name, ResolvePortName(name)});
    }
    RegCloseKey(key);
    std::sort(ports.begin(), ports.end(), [](const SPortEntry& a, const SPortEntry& b) {
        return ComNumber(a.name) != ComNumber(b.name) ? ComNumber(a.name) < ComNumber(b.name)
                                                      : a.name < b.name;
    });
    return ports;
}
