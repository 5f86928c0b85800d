#pragma once
// The state probe on the wire, shared by the update procedure and the simulator's programmer so
// the two can never disagree: the byte that asks, and the three answers that mean something.

#include <cstdint>

constexpr std::uint8_t kStateProbe = 0xEE;
constexpr std::uint8_t kStateBootloader = 0xED;   // the bootloader runs
constexpr std::uint8_t kStateFirmware = 0xEE;     // the firmware runs
constexpr std::uint8_t kStateExhausted = 0xEF;    // no further updates
