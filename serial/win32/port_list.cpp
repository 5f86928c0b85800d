// The serial ports Windows knows: the values of HARDWARE\DEVICEMAP\SERIALCOMM, where every
// serial driver (the machine's own ports, USB adapters) enters the COM name it gave its device;
// each described by the friendly name Device Manager shows for it, where SetupAPI has one.

#include "serial/port_list.h"

#include "serial/port_present.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <setupapi.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

#include "serial/com_port.h"

namespace {

// Skips three characters and reads the digits after them, so "COM12" gives 12. A name of three
// characters or fewer, or one with no digits there, gives 0 and sorts ahead of the numbered ports.
unsigned ComNumber(const std::string& name)
{
    return name.size() > 3 ? static_cast<unsigned>(std::strtoul(name.c_str() + 3, nullptr, 10)) : 0;
}

std::string Upper(std::string text)
{
    for (char& letter : text) {
        // toupper is undefined for negative values, which a plain char above 127 can be, hence the
        // cast first.
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    }
    return text;
}

// The "Ports (COM & LPT)" device class.
constexpr GUID kPortsClass = {
    0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

struct SDeviceWords {
    std::string description;   // "USB Serial Port", without the "(COM3)" Windows appends
    std::string usbId;         // "0403:6001"
};

// Gives "" when the property is absent, does not fit the buffer or is not text, so callers need no
// separate error path.
std::string DeviceProperty(HDEVINFO devices, SP_DEVINFO_DATA* device, DWORD property)
{
    char text[512] = {};
    DWORD type = 0;
    // The size passed is one less than the buffer: registry text may lack its ending zero, and the
    // last byte, zero from the start, then supplies it.
    if (!SetupDiGetDeviceRegistryPropertyA(devices, device, property, &type,
                                           reinterpret_cast<BYTE*>(text), sizeof text - 1,
                                           nullptr) ||
        (type != REG_SZ && type != REG_MULTI_SZ)) {
        return "";
    }
    return text;   // a REG_MULTI_SZ's first string
}

// "USB\VID_0403&PID_6001\A12345", "FTDIBUS\VID_0403+PID_6001+A12345A\0000": the two numbers.
std::string UsbIdOf(const std::string& hardwareId)
{
    const std::string upper = Upper(hardwareId);
    const auto vendor = upper.find("VID_");
    const auto product = upper.find("PID_");
    // The 8 is "PID_" and its four digits. In "USB\VID_0403&PID_6001\A12345" the product mark is
    // at 13, so at least 21 characters are needed; the result is "0403:6001".
    if (vendor == std::string::npos || product == std::string::npos || upper.size() < product + 8) {
        return "";
    }
    std::string id = upper.substr(vendor + 4, 4) + ":" + upper.substr(product + 4, 4);
    for (char& letter : id) {
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    }
    return id;
}

// What Device Manager shows for each COM name present, by the name in capitals.
std::map<std::string, SDeviceWords> DeviceWords()
{
    std::map<std::string, SDeviceWords> words;
    const HDEVINFO devices = SetupDiGetClassDevsA(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE) {
        return words;
    }
    SP_DEVINFO_DATA device{};
    // SetupAPI checks this size and refuses the structure without it, so it is set before the
    // first enumeration call.
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
        const HKEY key =
            SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        // This call reports failure as INVALID_HANDLE_VALUE, not as null. A device whose key can't
        // be opened is left out and the rest still get their words.
        if (key == INVALID_HANDLE_VALUE) {
            continue;
        }
        char portName[64] = {};
        DWORD size = sizeof portName - 1;
        DWORD type = 0;
        const bool named =
            RegQueryValueExA(key, "PortName", nullptr, &type, reinterpret_cast<BYTE*>(portName),
                             &size) == ERROR_SUCCESS &&
            type == REG_SZ;
        // Closed before the test below, so a device without a usable PortName leaks no key.
        RegCloseKey(key);
        if (!named) {
            continue;
        }
        SDeviceWords entry;
        entry.description = DeviceProperty(devices, &device, SPDRP_FRIENDLYNAME);
        const std::string suffix = " (" + std::string(portName) + ")";
        // "USB Serial Port (COM3)" has 22 characters and the suffix 7, which leaves the 15 of "USB
        // Serial Port". Case is ignored, and a name that is nothing but the suffix stays whole
        // rather than becoming empty.
        if (entry.description.size() > suffix.size() &&
            Upper(entry.description.substr(entry.description.size() - suffix.size())) ==
                Upper(suffix)) {
            entry.description.erase(entry.description.size() - suffix.size());
        }
        entry.usbId = UsbIdOf(DeviceProperty(devices, &device, SPDRP_HARDWAREID));
        // The key is in capitals because ListSerialPorts looks names up that way; if two devices
        // claim one name, the later one replaces the earlier.
        words[Upper(portName)] = entry;
    }
    SetupDiDestroyDeviceInfoList(devices);
    return words;
}

}   // namespace

std::optional<SUsbAdapter> FindUsbAdapter(const SPortListRoots&, const std::string&)
{
    return std::nullopt;   // no sysfs: the port list words the adapter from SetupAPI
}

// The registry alone decides which ports are listed; DeviceWords only adds to them. If the key
// can't be opened, the list is empty.
std::vector<SPortEntry> ListSerialPorts(const SPortListRoots&)
{
    std::vector<SPortEntry> ports;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS) {
        return ports;
    }
    for (DWORD index = 0;; ++index) {
        char valueName[256];
        // RegEnumValueA overwrites both lengths with what it read, so they must be set afresh on
        // every turn, or a short value would shrink the room for the next.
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
        ports.push_back({.name = name, .device = ResolvePortName(name)});
    }
    RegCloseKey(key);
    const std::map<std::string, SDeviceWords> words = DeviceWords();
    for (SPortEntry& port : ports) {
        // A port SetupAPI has no entry for stays in the list, without these words.
        if (const auto found = words.find(Upper(port.name)); found != words.end()) {
            port.description = found->second.description;
            port.usbId = found->second.usbId;
        }
    }
    // By number first, so COM3 comes before COM10, which plain text order would reverse; equal
    // numbers fall back to the name.
    std::sort(ports.begin(), ports.end(), [](const SPortEntry& a, const SPortEntry& b) {
        return ComNumber(a.name) != ComNumber(b.name) ? ComNumber(a.name) < ComNumber(b.name)
                                                      : a.name < b.name;
    });
    return ports;
}

// A COM name is there while its DOS device is: a pulled adapter's name goes with it.
bool PortPresent(const std::string& device)
{
    // QueryDosDeviceA wants the bare name, so "\\.\COM7" is asked for as "COM7".
    const std::string name = device.rfind("\\\\.\\", 0) == 0 ? device.substr(4) : device;
    char target[512];
    return !name.empty() && QueryDosDeviceA(name.c_str(), target, sizeof target) != 0;
}
