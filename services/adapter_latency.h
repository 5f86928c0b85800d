#pragma once
// A USB serial adapter holds what the programmer sends for up to its latency timer before the
// host sees it, and every exchange of a road waits for its reply: a timer of 16 ms (FTDI's
// default, and what Windows keeps unless the user changes it) makes a road a good part longer.
// On Windows an FTDI adapter's timer is a value of its driver's in the registry, readable
// without administrator rights; this says, before a press, when it is worth changing and where.
// The decision and the words are plain C++; the registry is reached through CRegistryReader.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "update/road.h"

// The part of the registry the check reads, under HKEY_LOCAL_MACHINE; paths are key paths
// below it, "SYSTEM\CurrentControlSet\Enum\FTDIBUS".
class CRegistryReader {
public:
    virtual ~CRegistryReader() = default;
    // The names of the subkeys of `path`; none when the key is missing or cannot be read.
    virtual std::vector<std::string> SubkeyNames(const std::string& path) const = 0;
    // A text value (REG_SZ) or a number (REG_DWORD) of the key `path`; nothing when either is
    // missing or of another type.
    virtual std::optional<std::string> TextValue(const std::string& path,
                                                 const std::string& name) const = 0;
    virtual std::optional<std::uint32_t> NumberValue(const std::string& path,
                                                     const std::string& name) const = 0;
};

// Where FTDI's driver keeps its ports: FTDIBUS\<device>\<instance>\Device Parameters.
extern const char kFtdiDevicesKey[];

// The latency timer of the FTDI adapter that is `portName` ("COM3", "com3", "\\.\COM12"), in
// milliseconds; nothing when no FTDI adapter has that name.
std::optional<unsigned> FtdiLatencyTimerMs(const CRegistryReader& registry,
                                           const std::string& portName);

// What a timer above this costs is worth a word; at or below it the timer costs a road less
// than a second.
constexpr unsigned kLatencyWorthChangingMs = 2;

// The note for a port whose adapter holds replies for `latencyMs`: what it costs `road`, the
// one the press has chosen (the socket road has about twice the exchanges of the bootloader
// road, and each loses the timer), and where to change it. Empty when the timer is not worth
// changing. It is said once the press knows its road: at the bootloader road's transfer, or
// with the socket road's question.
std::string AdapterLatencyNote(const std::string& portName, unsigned latencyMs, ERoad road);

// The same, read from this system for `portName`: empty where the port asks for its adapter's
// low-latency mode itself (Linux), in the browser, and for ports that are no FTDI adapter.
std::string AdapterLatencyNote(const std::string& portName, ERoad road);
