/*
 * Runs the two EEPROM phases through the same block routines as the flash phases. Addresses sent
 * to the device start at 0, while kEepromAreaOffset marks where the EEPROM area begins in the
 * image.
 */
#include "bootloader/bootloader_protocol.h"
#include "image/firmware_image.h"
#include "update/device_link.h"

namespace {
constexpr std::int32_t kEepromBlocks = kEepromAreaSize / kBlockBytes;   // all 256 bytes
}   // namespace

bool CDeviceLink::WriteEepromBlocks()
{
    return WriteBlocks({kBootloaderWriteEeprom, 0, kEepromAreaOffset, kEepromBlocks,
                        EPhase::kEepromWrite, "Communication error 16a", nullptr});
}

bool CDeviceLink::VerifyEepromBlocks()
{
    return VerifyBlocks({kBootloaderVerifyEeprom, 0, kEepromAreaOffset, kEepromBlocks,
                         EPhase::kEepromVerify, "Communication error 17a",
                         "Communication error 17b"});
}
