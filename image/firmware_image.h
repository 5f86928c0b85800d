#pragma once
// The firmware the updater carries: one image of the PIC18F252's program memory and data
// EEPROM, stored scrambled in the program and made usable once, in place, at start-up. Beside it
// the address record and working count that the roads set and read, and the two parameter
// blocks of the socket road. All of it is static data; nothing is allocated.

#include <cstddef>
#include <cstdint>

constexpr std::size_t kImageSize = 131590;           // 0x20206
constexpr std::size_t kProgramAreaOffset = 0x0000;   // program memory, byte address = offset
constexpr std::size_t kProgramAreaSize = 0x8000;
// Program memory below this byte address is the programmer's own bootloader: the bootloader road
// writes and checks only what lies above it.
constexpr std::size_t kBootloaderAreaSize = 0x200;
constexpr std::size_t kEightByteGroupOffset = 0x0510;   // sent again on its own by the 'h' phase
constexpr std::size_t kEightByteGroupSize = 8;
constexpr std::size_t kEepromAreaOffset = 0x1FF00;   // data EEPROM address n = offset 0x1FF00 + n
constexpr std::size_t kEepromAreaSize = 256;
constexpr std::size_t kTailOffset = 0x20000;          // ID locations and configuration bytes
constexpr std::size_t kIdLocationsOffset = 0x20000;   // IDLOC0-7, device addresses 0x200000-7
constexpr std::size_t kIdLocationsSize = 8;
constexpr std::size_t kConfigurationOffset = 0x20008;   // CONFIG1L-CONFIG7H, 0x300000-0x30000D
constexpr std::size_t kConfigurationSize = 14;
constexpr std::size_t kFirstParameterBlockSize = 45;
constexpr std::size_t kSecondParameterBlockSize = 33;

struct SAddressRecord {
    std::int32_t start;   // where a road's program-memory transfer begins
    std::int32_t end;     // program memory in 16-bit words; never changed
};

struct FirmwareImage {
    // Stored form until Descramble has run, the usable image afterwards.
    static std::uint8_t image[kImageSize];
    static SAddressRecord addressRecord;   // {kBootloaderAreaSize, 16384} at start
    static std::int32_t workingCount;      // 16384 at start; every road sets it before use
    static const std::uint8_t firstParameterBlock[kFirstParameterBlockSize];
    static const std::uint8_t secondParameterBlock[kSecondParameterBlockSize];

    // XORs the scramble key's first byte into every even offset and its second into every odd
    // one, each byte exactly once. Called once per run, before any road can start; a second
    // call would bring the stored form back.
    static void Descramble();
};

// The usable image: descrambles it on the first call only, from whichever thread asks first, so
// every front end and test that needs the usable form can ask without counting calls.
const std::uint8_t* UsableImage();

// The build settings the image was made with.
struct SFirmwareBuildInfo {
    const char* sourceFile;   // name (without folders) of the firmware file the build carries
    bool isDemonstration;     // true for the demonstration image from firmware/
    std::uint8_t scrambleKey[2];
    std::uint32_t imageCrc32;   // CRC-32 (as crc32(1) computes it) of the usable image
};
const SFirmwareBuildInfo& FirmwareBuildInfo();

// The bootloader's response key for the challenge entry (a build setting).
std::uint8_t BootloaderResponseKey();
