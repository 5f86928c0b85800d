#include "services/adapter_latency.h"

#include <cmath>

#include "services/road_model.h"

const char kFtdiDevicesKey[] = "SYSTEM\\CurrentControlSet\\Enum\\FTDIBUS";

namespace {

constexpr char kDeviceParameters[] = "Device Parameters";

// bench/run, 2026-12-25, the paced bootloader road (1,031 exchanges): behind a 16 ms adapter
// 15.36 ms an exchange more than on a pty, behind a 1 ms adapter 0.84 ms. So every exchange
// loses nearly the whole timer (0.97 of it): the reply it waits for is short, and the adapter
// sends it only when the timer runs out. The bench counted the exchanges the road model has.
constexpr double kBootloaderRoadExchanges = WholeRoad(kBootloaderRoad).reads;
constexpr double kSocketRoadExchanges = WholeRoad(kSocketRoad).reads;
constexpr double kHeldShareOfTimer = (15.36 - 0.84) / (16 - 1);
constexpr unsigned kLowLatencyMs = 1;

// "COM3" from "\\.\COM3" or "com3": how the driver's PortName spells it.
std::string PlainPortName(std::string name)
{
    constexpr char kDevicePrefix[] = "\\\\.\\";
    if (name.rfind(kDevicePrefix, 0) == 0)
        name.erase(0, sizeof kDevicePrefix - 1);
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return name;
}

}   // namespace

std::optional<unsigned> FtdiLatencyTimerMs(const CRegistryReader& registry,
                                           const std::string& portName)
{
    const std::string wanted = PlainPortName(portName);
    const std::string devices = kFtdiDevicesKey;
    // One key per device (vendor, product, serial number), one below it per instance.
    for (const std::string& device : registry.SubkeyNames(devices)) {
        for (const std::string& instance : registry.SubkeyNames(devices + "\\" + device)) {
            const std::string parameters =
                devices + "\\" + device + "\\" + instance + "\\" + kDeviceParameters;
            const auto name = registry.TextValue(parameters, "PortName");
            if (!name || PlainPortName(*name) != wanted)
                continue;
            if (const auto latency = registry.NumberValue(parameters, "LatencyTimer"))
                return *latency;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::string AdapterLatencyNote(const std::string& portName, unsigned latencyMs, ERoad road)
{
    if (latencyMs <= kLatencyWorthChangingMs)
        return {};
    const bool socket = road == ERoad::kSocket;
    const double exchanges = socket ? kSocketRoadExchanges : kBootloaderRoadExchanges;
    const double extraSeconds = (latencyMs - kLowLatencyMs) * kHeldShareOfTimer * exchanges / 1000;
    const long seconds = std::lround(extraSeconds);
    return PlainPortName(portName) + "'s USB adapter holds every reply up to " +
           std::to_string(latencyMs) + " ms (its latency timer), which makes the " +
           RoadName(road) + " road about " + std::to_string(seconds) + " s longer than at " +
           std::to_string(kLowLatencyMs) + " ms. To change it: Device Manager, the port's Port " +
           "Settings, Advanced, Latency Timer.";
}
