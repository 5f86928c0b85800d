#include "serial/port_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "serial/port_present.h"
#include "serial/posix/terminal_refusal.h"

namespace fs = std::filesystem;

namespace {

// COM1..COM32 is the range the classic port names cover.
constexpr int kLastComNumber = 32;
// serial_core's number for a port with no UART behind it (PORT_UNKNOWN).
constexpr int kNoUartType = 0;
// From a tty's device to the USB device that carries it: the port, the interface, the device.
constexpr int kLongestUsbClimb = 4;

// Kernel names of the adapters people plug in: USB serial, USB modems (CDC ACM), on-board
// UARTs of small boards, Bluetooth serial ports.
constexpr const char* kAdapterPrefixes[] = {"ttyUSB", "ttyACM", "ttyAMA", "rfcomm"};

bool IsAdapterName(const std::string& name)
{
    return std::any_of(std::begin(kAdapterPrefixes), std::end(kAdapterPrefixes),
                       [&](const char* prefix) { return name.starts_with(prefix); });
}

// Orders ttyUSB2 before ttyUSB10.
bool NaturalLess(const std::string& a, const std::string& b)
{
    const auto split = [](const std::string& s) {
        const std::size_t digits = s.find_last_not_of("0123456789") + 1;
        const std::string number = s.substr(digits);
        return std::make_pair(s.substr(0, digits), number.empty() ? -1L : std::stol(number));
    };
    return split(a) < split(b);
}

std::string Canonical(const fs::path& path)
{
    std::error_code ec;
    const fs::path target = fs::canonical(path, ec);
    return ec ? path.string() : target.string();
}

std::string FirstTextLine(const fs::path& file)
{
    std::string line;
    std::getline(std::ifstream(file), line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// The lines of /proc/tty/driver/serial that say "uart:unknown" (readable by root only; the
// sysfs "type" says the same to everyone where the kernel has it).
std::set<int> LinesWithoutUart(const SPortListRoots& roots)
{
    std::set<int> lines;
    std::ifstream table(roots.proc + "/tty/driver/serial");
    for (std::string row; std::getline(table, row);) {
        std::istringstream fields(row);   // "2: uart:unknown port:000003E8 irq:4"
        int line = -1;
        char colon = 0;
        std::string uart;
        if (fields >> line >> colon >> uart && colon == ':' && uart == "uart:unknown")
            lines.insert(line);
    }
    return lines;
}

bool HasNoUart(const SPortListRoots& roots, int line, const std::set<int>& withoutUart)
{
    const std::string type =
        FirstTextLine(roots.sys + "/class/tty/ttyS" + std::to_string(line) + "/type");
    if (!type.empty())
        return type == std::to_string(kNoUartType);
    return withoutUart.count(line) != 0;
}

EOpenFailureKind RefusalOf(const std::string& device)
{
    struct stat info {};
    if (::stat(device.c_str(), &info) != 0)
        return EOpenFailureKind::kNone;
    return TerminalRefusal(info, -1);
}

// A USB adapter's own words, from the USB device above its tty in sysfs: product (else
// maker) and serial number, as a by-id name carries them.
void DescribeUsbAdapter(const SPortListRoots& roots, const std::string& device, SPortEntry* entry)
{
    const auto adapter = FindUsbAdapter(roots, device);
    if (!adapter)
        return;
    const std::string product = adapter->product.empty() ? adapter->manufacturer : adapter->product;
    entry->usbId = adapter->vendorId + ":" + adapter->productId;
    entry->description = product.empty() ? "USB serial adapter " + entry->usbId : product;
    if (!adapter->serial.empty())
        entry->description += " " + adapter->serial;
}

// Without sysfs, the by-id name itself: "usb-FTDI_FT232R_USB_UART_A12345-if00-port0" is
// "FTDI FT232R USB UART A12345".
std::string DescriptionFromStableName(const std::string& name)
{
    std::string text = fs::path(name).filename().string();
    if (text.starts_with("usb-"))
        text.erase(0, 4);
    if (const auto suffix = text.rfind("-if"); suffix != std::string::npos)
        text.erase(suffix);
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
}

}   // namespace

std::vector<SPortEntry> ListSerialPorts(const SPortListRoots& roots)
{
    std::vector<SPortEntry> ports;
    std::error_code ec;
    const std::set<int> withoutUart = LinesWithoutUart(roots);
    for (int n = 1; n <= kLastComNumber; ++n) {
        const fs::path device = fs::path(roots.dev) / ("ttyS" + std::to_string(n - 1));
        if (fs::exists(device, ec) && !HasNoUart(roots, n - 1, withoutUart))
            ports.push_back({.name = "COM" + std::to_string(n),
                             .device = device.string(),
                             .refusal = RefusalOf(device.string())});
    }

    // Error codes throughout: a device that vanishes while we look must not end the list.
    std::vector<SPortEntry> adapters;
    std::set<std::string> named;   // devices already listed by a stable name
    for (fs::directory_iterator entry(fs::path(roots.dev) / "serial" / "by-id", ec), end;
         !ec && entry != end; entry.increment(ec)) {
        SPortEntry port{.name = entry->path().string(), .device = Canonical(entry->path())};
        DescribeUsbAdapter(roots, port.device, &port);
        port.refusal = RefusalOf(port.device);
        if (port.description.empty())
            port.description = DescriptionFromStableName(port.name);
        named.insert(port.device);
        adapters.push_back(port);
    }
    std::sort(adapters.begin(), adapters.end(),
              [](const SPortEntry& a, const SPortEntry& b) { return a.name < b.name; });

    ec.clear();
    std::vector<SPortEntry> bare;
    for (fs::directory_iterator entry(roots.dev, ec), end; !ec && entry != end;
         entry.increment(ec)) {
        const std::string device = Canonical(entry->path());
        if (!IsAdapterName(entry->path().filename().string()) || named.count(device) != 0)
            continue;
        SPortEntry port{.name = entry->path().string(), .device = device};
        DescribeUsbAdapter(roots, port.device, &port);
        port.refusal = RefusalOf(port.device);
        bare.push_back(port);
    }
    std::sort(bare.begin(), bare.end(),
              [](const SPortEntry& a, const SPortEntry& b) { return NaturalLess(a.name, b.name); });
    ports.insert(ports.end(), adapters.begin(), adapters.end());
    ports.insert(ports.end(), bare.begin(), bare.end());
    return ports;
}

std::optional<SUsbAdapter> FindUsbAdapter(const SPortListRoots& roots, const std::string& device)
{
    std::error_code ec;
    fs::path folder = fs::canonical(
        roots.sys + "/class/tty/" + ShortDeviceName(Canonical(device)) + "/device", ec);
    for (int step = 0; !ec && step < kLongestUsbClimb && !folder.empty();
         ++step, folder = folder.parent_path()) {
        SUsbAdapter adapter;
        adapter.vendorId = FirstTextLine(folder / "idVendor");
        if (adapter.vendorId.empty())
            continue;
        adapter.productId = FirstTextLine(folder / "idProduct");
        adapter.product = FirstTextLine(folder / "product");
        adapter.manufacturer = FirstTextLine(folder / "manufacturer");
        adapter.serial = FirstTextLine(folder / "serial");
        return adapter;
    }
    return std::nullopt;
}

bool PortPresent(const std::string& device)
{
    struct stat info {};
    return !device.empty() && ::stat(device.c_str(), &info) == 0;
}
