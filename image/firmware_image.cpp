// Temporary: replaced by the generated stored image.
#include "image/firmware_image.h"

#include <cstring>

// Static storage, so every byte starts as zero.
std::uint8_t FirmwareImage::image[kImageSize];
// The end is kProgramAreaSize counted in 16-bit words: 0x8000 / 2 = 16384.
SAddressRecord FirmwareImage::addressRecord = {512, 16384};
std::int32_t FirmwareImage::workingCount = 16384;
const std::uint8_t FirmwareImage::firstParameterBlock[kFirstParameterBlockSize] = {};
const std::uint8_t FirmwareImage::secondParameterBlock[kSecondParameterBlockSize] = {};
void FirmwareImage::Descramble() {}
const SFirmwareBuildInfo& FirmwareBuildInfo()
{
    // Built on the first call; imageCrc32 is not listed, so it is zero.
    static const SFirmwareBuildInfo info{"none", true, {0, 0}};
    return info;
}
std::uint8_t BootloaderResponseKey() { return 0x5A; }
