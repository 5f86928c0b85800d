#pragma once
// The state probe on the wire, shared by the update procedure and the simulator's programmer so
// the two can never disagree: the byte that asks, and the three answers that mean something.

#include <cstdint>

constexpr std::uint8_t kStateProbe = 0xEE;
constexpr std::uint8_t kStateBootloader = 0xED;   // the bootloader runs
constexpr std::uint8_t kStateFirmware = 0xEE;     // the firmware runs
constexpr std::uint8_t kStateExhausted = 0xEF;    // no further updates

// The version queries ("SV\r", "DV\r") and their replies: three digits and three more bytes.
constexpr std::int32_t kVersionQueryBytes = 3;
constexpr std::int32_t kVersionReplyLength = 6;
