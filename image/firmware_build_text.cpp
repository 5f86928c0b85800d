/*
 * Formats the build record and the image size as two lines of text, each ending in a newline.
 */
#include "image/firmware_build_text.h"

#include <cstdio>

#include "image/firmware_image.h"

std::string FirmwareBuildText()
{
    const SFirmwareBuildInfo& info = FirmwareBuildInfo();
    // Eight hex digits and the terminating null.
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08X", unsigned(info.imageCrc32));
    return std::string("firmware: ") + info.sourceFile +
           (info.isDemonstration ? " (demonstration image, not a release)" : "") + "\n" +
           "image: " + std::to_string(kImageSize) + " bytes, CRC-32 of the usable image " + crc +
           "\n";
}
