#include "bootloader/bootloader_version.h"
#include "update/device_link.h"

std::uint8_t g_bootloaderVersion = 0;

std::uint8_t CDeviceLink::QueryBootloaderVersion()
{
    std::uint8_t digits[kVersionReplyBytes] = {};
    std::uint8_t version = kBootloaderVersionFailed;
    if (Transact(digits, kVersionReplyBytes, &kBootloaderVersionQuery, 1)) {
        // Three ASCII digits in one-byte arithmetic: silence (three zero cells) reads as 48,
        // and "436" as 180.
        std::uint8_t value = 0;
        for (const std::uint8_t digit : digits)
            value = static_cast<std::uint8_t>(value * 10 + (digit - '0'));
        version = value;
    }
    g_bootloaderVersion = version;
    return version;
}
