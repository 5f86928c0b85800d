#pragma once
// A firmware release as a file, and the plain (usable, not scrambled) image it makes: which
// PIC18F252 memories the image carries, and where.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/firmware_image.h"
#include "image/intel_hex.h"

// One memory of the PIC18F252 as the HEX file addresses it, and where the image holds it.
struct SDeviceRegion {
    const char* name;
    std::uint32_t address;
    std::uint32_t size;
    std::size_t imageOffset;
};

// In address order. Anything a HEX file puts elsewhere is refused.
inline constexpr std::array<SDeviceRegion, 4> kDeviceRegions = {{
    {"program memory", 0x000000, kProgramAreaSize, kProgramAreaOffset},
    {"ID locations", 0x200000, kIdLocationsSize, kIdLocationsOffset},
    {"configuration bytes", 0x300000, kConfigurationSize, kConfigurationOffset},
    {"data EEPROM", 0xF00000, kEepromAreaSize, kEepromAreaOffset},
}};

// The plain image from Intel HEX text: every byte the file sets in its place, all others 0xFF.
// False, with the line and the fault in `error`, on a bad record, an address outside the
// regions above, or a byte set twice to different values.
bool MapIntelHex(std::string_view text, std::vector<std::uint8_t>& image, SHexError& error);

// The plain image from a firmware file: Intel HEX when its first byte is ':' (and its name does
// not end in ".bin"), otherwise a raw image that must be exactly kImageSize bytes.
bool LoadFirmwareFile(const std::string& path, std::vector<std::uint8_t>& image, SHexError& error);

// Intel HEX of every region above, taken from a plain image of kImageSize bytes; MapIntelHex
// reads it back as the same image wherever a region lies (the unmapped bytes read back 0xFF).
std::string WriteFirmwareHex(const std::uint8_t* image);
