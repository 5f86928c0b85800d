#include "serial/port_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// COM1..COM32 is the range the classic port names cover.
constexpr int kLastComNumber = 32;

bool IsAdapterName(const std::string& name)
{
    return name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
}

std::string Canonical(const fs::path& path)
{
    std::error_code ec;
    const fs::path target = fs::canonical(path, ec);
    return ec ? path.string() : target.string();
}

} // namespace

std::vector<SPortEntry> ListSerialPorts(const std::string& devRoot)
{
    std::vector<SPortEntry> ports;
    std::error_code ec;
    for (int n = 1; n <= kLastComNumber; ++n) {
        const fs::path device = fs::path(devRoot) / ("ttyS" + std::to_string(n - 1));
        if (fs::exists(device, ec))
            ports.push_back({"COM" + std::to_string(n), device.string()});
    }

    std::vector<SPortEntry> adapters;
    std::vector<std::string> named;   // devices already listed by a stable name
    const fs::path byId = fs::path(devRoot) / "serial" / "by-id";
    for (const auto& entry : fs::directory_iterator(byId, ec)) {
        const std::string device = Canonical(entry.path());
        adapters.push_back({entry.path().string(), device});
        named.push_back(device);
    }
    for (const auto& entry : fs::directory_iterator(devRoot, ec)) {
        const std::string file = entry.path().filename().string();
        const std::string device = Canonical(entry.path());
        if (IsAdapterName(file) && std::find(named.begin(), named.end(), device) == named.end())
            adapters.push_back({entry.path().string(), device});
    }
    std::sort(adapters.begin(), adapters.end(),
              [](const SPortEntry& a, const SPortEntry& b) { return a.name < b.name; });
    ports.insert(ports.end(), adapters.begin(), adapters.end());
    return ports;
}
