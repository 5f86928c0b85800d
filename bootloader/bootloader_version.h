#pragma once
// The bootloader version the last 0xE5 query obtained: program-wide, 0 when the program starts,
// 255 after a failed query. The verify phases read it to know how long a verify reply is.

#include <cstdint>

#include "bootloader/bootloader_protocol.h"

extern std::uint8_t g_bootloaderVersion;

constexpr std::uint8_t kBootloaderVersionTrailerTwo = 180;   // verify replies end in two bytes
constexpr std::uint8_t kBootloaderVersionTrailerOne = 181;   // ... in one
constexpr std::uint8_t kBootloaderVersionFailed = 255;

constexpr bool IsKnownBootloaderVersion(std::uint8_t version)
{
    return version == kBootloaderVersionTrailerTwo || version == kBootloaderVersionTrailerOne;
}

// 64 data bytes, then the one or two bytes that the version adds (read, never judged).
constexpr std::int32_t VerifyReplyLength(std::uint8_t version)
{
    return static_cast<std::int32_t>(kBlockBytes) +
           (version == kBootloaderVersionTrailerOne ? 1 : 2);
}
