// An adapter's latency timer, read from a stand-in for the registry laid out as FTDI's driver
// lays it out, and what the user is told before a press.

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "services/adapter_latency.h"

namespace {

// Keys by their path below HKEY_LOCAL_MACHINE, each with its text and number values.
class CRegistryStandIn final : public CRegistryReader {
public:
    // An FTDI port: FTDIBUS\<device>\0000\Device Parameters with its PortName and, unless
    // `latencyMs` is negative, its LatencyTimer.
    void AddFtdiPort(const std::string& device, const std::string& portName, int latencyMs)
    {
        SKey& key = m_keys[ParametersOf(device)];
        key.texts["PortName"] = portName;
        if (latencyMs >= 0)
            key.numbers["LatencyTimer"] = static_cast<std::uint32_t>(latencyMs);
    }
    // A value of the wrong type where the port name belongs.
    void AddNumberPortName(const std::string& device)
    {
        SKey& key = m_keys[ParametersOf(device)];
        key.numbers["PortName"] = 3;
        key.numbers["LatencyTimer"] = 16;
    }

    std::vector<std::string> SubkeyNames(const std::string& path) const override
    {
        std::vector<std::string> names;
        const std::string prefix = path + "\\";
        for (const auto& [key, values] : m_keys) {
            if (key.rfind(prefix, 0) != 0)
                continue;
            const std::size_t end = key.find('\\', prefix.size());
            const std::string name = key.substr(prefix.size(), end - prefix.size());
            if (names.empty() || names.back() != name)
                names.push_back(name);
        }
        return names;
    }
    std::optional<std::string> TextValue(const std::string& path,
                                         const std::string& name) const override
    {
        return Value(path, name, &SKey::texts);
    }
    std::optional<std::uint32_t> NumberValue(const std::string& path,
                                             const std::string& name) const override
    {
        return Value(path, name, &SKey::numbers);
    }

private:
    struct SKey {
        std::map<std::string, std::string> texts;
        std::map<std::string, std::uint32_t> numbers;
    };
    template <typename T>
    std::optional<T> Value(const std::string& path, const std::string& name,
                           std::map<std::string, T> SKey::*values) const
    {
        const auto key = m_keys.find(path);
        if (key == m_keys.end())
            return std::nullopt;
        const auto& named = key->second.*values;
        const auto value = named.find(name);
        return value == named.end() ? std::nullopt : std::optional<T>(value->second);
    }
    static std::string ParametersOf(const std::string& device)
    {
        return std::string(kFtdiDevicesKey) + "\\" + device + "\\0000\\Device Parameters";
    }
    std::map<std::string, SKey> m_keys;
};

CRegistryStandIn SomeAdapters()
{
    CRegistryStandIn registry;
    registry.AddFtdiPort("VID_0403+PID_6001+A50285BI", "COM3", 16);
    registry.AddFtdiPort("VID_0403+PID_6015+DN02XYZ", "COM12", 1);
    registry.AddFtdiPort("VID_0403+PID_6001+NOVALUE", "COM5", -1);
    registry.AddNumberPortName("VID_0403+PID_6001+ODD");
    return registry;
}

struct SLatencyCase {
    const char* portName;
    std::optional<unsigned> latencyMs;
};

class FtdiLatencyTimer : public testing::TestWithParam<SLatencyCase> {};

}   // namespace

TEST_P(FtdiLatencyTimer, IsTheValueOfThePortsOwnDeviceInstance)
{
    EXPECT_EQ(FtdiLatencyTimerMs(SomeAdapters(), GetParam().portName), GetParam().latencyMs);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, FtdiLatencyTimer,
    testing::Values(SLatencyCase{"COM3", 16u}, SLatencyCase{"com3", 16u},
                    SLatencyCase{"\\\\.\\COM3", 16u}, SLatencyCase{"COM12", 1u},
                    SLatencyCase{"\\\\.\\COM12", 1u},
                    SLatencyCase{"COM1", std::nullopt},     // no FTDI adapter: a built-in port
                    SLatencyCase{"COM31", std::nullopt},    // not COM3 by its first letters
                    SLatencyCase{"COM5", std::nullopt}));   // the driver keeps no timer for it

TEST(FtdiLatencyTimer, NothingWithoutFtdisDriver)
{
    EXPECT_EQ(FtdiLatencyTimerMs(CRegistryStandIn(), "COM3"), std::nullopt);
}

// What the timer costs the road that will run, as the bench measured it: nearly the whole timer
// on each of the road's exchanges, 1,031 on the bootloader road and 2,260 on the socket road.
struct SNoteCase {
    unsigned latencyMs;
    ERoad road;
    const char* cost;   // "" when there is nothing to say
};

class AdapterLatencyNoteCost : public testing::TestWithParam<SNoteCase> {};

TEST_P(AdapterLatencyNoteCost, SaysWhatTheTimerCostsTheChosenRoad)
{
    const SNoteCase& c = GetParam();
    const std::string note = AdapterLatencyNote("COM3", c.latencyMs, c.road);
    if (c.cost[0] == '\0') {
        EXPECT_EQ(note, "");
        return;
    }
    EXPECT_NE(note.find(c.cost), std::string::npos) << note;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AdapterLatencyNoteCost,
    testing::Values(SNoteCase{16, ERoad::kBootloader, "the bootloader road about 15 s longer"},
                    SNoteCase{16, ERoad::kSocket, "the socket road about 33 s longer"},
                    SNoteCase{3, ERoad::kBootloader, "the bootloader road about 2 s longer"},
                    SNoteCase{3, ERoad::kSocket, "the socket road about 4 s longer"},
                    SNoteCase{255, ERoad::kBootloader, "the bootloader road about 253 s"},
                    SNoteCase{255, ERoad::kSocket, "the socket road about 556 s"},
                    // At two milliseconds or less a road loses less than a second or two.
                    SNoteCase{2, ERoad::kSocket, ""}, SNoteCase{1, ERoad::kBootloader, ""},
                    SNoteCase{0, ERoad::kSocket, ""}));

TEST(AdapterLatencyNote, NamesThePortAndWhereToChangeIt)
{
    EXPECT_EQ(AdapterLatencyNote("\\\\.\\COM3", 16, ERoad::kSocket),
              "COM3's USB adapter holds every reply up to 16 ms (its latency timer), which makes "
              "the socket road about 33 s longer than at 1 ms. To change it: Device Manager, "
              "the port's Port Settings, Advanced, Latency Timer.");
}

// On Linux the port asks for the adapter's low-latency mode itself.
TEST(AdapterLatencyNote, NothingToSayHere)
{
    EXPECT_EQ(AdapterLatencyNote("/dev/ttyUSB0", ERoad::kBootloader), "");
}
