#pragma once
// The check every road test ends with: the programmer holds the carried firmware as the
// bootloader road leaves it.

#include <algorithm>
#include <cstdint>
#include <span>

#include <gtest/gtest.h>

#include "image/firmware_image.h"
#include "sim/programmer_model.h"

// Program memory from kBootloaderAreaSize on and the data EEPROM as `image` holds them, and
// the bootloader's own 512 bytes below as they were (erased): the road never writes there.
inline void ExpectImageInstalled(std::span<const std::uint8_t> programMemory,
                                 std::span<const std::uint8_t> eeprom,
                                 const std::uint8_t* image = UsableImage())
{
    ASSERT_EQ(programMemory.size(), kProgramAreaSize);
    EXPECT_TRUE(std::equal(programMemory.begin() + kBootloaderAreaSize, programMemory.end(),
                           image + kBootloaderAreaSize))
        << "program memory differs from the image";
    EXPECT_TRUE(std::all_of(programMemory.begin(), programMemory.begin() + kBootloaderAreaSize,
                            [](std::uint8_t b) { return b == 0xFF; }))
        << "the bootloader's own 512 bytes were touched";
    ASSERT_EQ(eeprom.size(), kEepromAreaSize);
    EXPECT_TRUE(std::equal(eeprom.begin(), eeprom.end(), image + kEepromAreaOffset))
        << "the data EEPROM differs from the image";
}

inline void ExpectImageInstalled(const CProgrammerModel& model,
                                 const std::uint8_t* image = UsableImage())
{
    ExpectImageInstalled(model.programMemory, model.eeprom, image);
}
