/*
 * Checks the firmware image built into the program against its source file, together with the
 * scrambling and the checksum that go with it. FirmwareImage::image is one buffer shared by the
 * whole process and Descramble changes it in place, so a test that calls it once must call it
 * again before it ends. Comparisons work on copies and report the first offset that differs. The
 * last test looks at the demonstration file alone.
 */
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include <gtest/gtest.h>

#include "image/crc32.h"
#include "image/firmware_file.h"
#include "image/firmware_image.h"
#include "image/scramble.h"
#include "tests/image/image_checks.h"

namespace {

std::vector<std::uint8_t> CurrentImage()
{
    return {FirmwareImage::image, FirmwareImage::image + kImageSize};
}

// A failed load is recorded as a test failure but does not stop the caller, so callers assert the
// size before they index the result.
std::vector<std::uint8_t> LoadPlain(const char* path)
{
    std::vector<std::uint8_t> plain;
    SHexError error;
    EXPECT_TRUE(LoadFirmwareFile(path, plain, error))
        << path << ":" << error.line << ": " << error.message;
    return plain;
}

}   // namespace

// Every test process starts with the image in its stored form; each test here leaves it so.
TEST(DescrambleTest, XorsTheKeyIntoEveryByteOnceAndASecondPassUndoesIt)
{
    const auto& key = FirmwareBuildInfo().scrambleKey;
    const std::vector<std::uint8_t> stored = CurrentImage();
    std::vector<std::uint8_t> expected = stored;
    for (std::size_t offset = 0; offset < kImageSize; ++offset)
        expected[offset] ^= key[offset % 2];

    FirmwareImage::Descramble();
    EXPECT_EQ(FirstDifference(CurrentImage(), expected), kNoDifference);
    // Two neighbouring offsets pin down which key byte goes where: 0x20204 is even and takes
    // key[0], 0x20205 is odd and takes key[1].
    EXPECT_EQ(FirmwareImage::image[0x20204], stored[0x20204] ^ key[0]);
    EXPECT_EQ(FirmwareImage::image[0x20205], stored[0x20205] ^ key[1]);

    FirmwareImage::Descramble();
    EXPECT_EQ(FirstDifference(CurrentImage(), stored), kNoDifference);
}

TEST(DescrambleTest, TouchesNothingOutsideTheBytesItIsGiven)
{
    // The key starts at the first byte given, wherever that lies in the array: bytes[1] becomes
    // 0x00 ^ 0xA5 = 0xA5 and bytes[2] becomes 0xFF ^ 0x3C = 0xC3. The length 5 is odd, so the last
    // byte takes key[0] again, and the 0x11 and 0x22 on either side must survive.
    const std::uint8_t key[2] = {0xA5, 0x3C};
    std::uint8_t bytes[7] = {0x11, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x22};
    XorScrambleKey(bytes + 1, 5, key);
    const std::uint8_t expected[7] = {0x11, 0xA5, 0xC3, 0xA5, 0xC3, 0xA5, 0x22};
    EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof bytes));
}

TEST(CarriedImageTest, IsTheFirmwareFileStoredScrambledAndDescramblesToIt)
{
    const SFirmwareBuildInfo& info = FirmwareBuildInfo();
    const std::vector<std::uint8_t> plain = LoadPlain(KORVEL_CARRIED_FIRMWARE);
    ASSERT_EQ(plain.size(), kImageSize);
    const std::vector<std::uint8_t> stored = CurrentImage();
    EXPECT_NE(FirstDifference(stored, plain), kNoDifference)
        << "the stored form is the plain image";

    // The checksum is that of the plain bytes, so it is taken between the two passes. Only EXPECT
    // checks stand between them; a failing ASSERT would leave the buffer descrambled for the next
    // test.
    FirmwareImage::Descramble();
    EXPECT_EQ(FirstDifference(CurrentImage(), plain), kNoDifference);
    EXPECT_EQ(info.imageCrc32, Crc32(FirmwareImage::image, kImageSize));
    FirmwareImage::Descramble();

    const std::string carried = KORVEL_CARRIED_FIRMWARE;
    EXPECT_EQ(carried.substr(carried.rfind('/') + 1), info.sourceFile);
    // The demonstration image is known by its contents, wherever the build found it.
    const auto contents = [](const char* path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    EXPECT_EQ(info.isDemonstration,
              contents(KORVEL_CARRIED_FIRMWARE) == contents(KORVEL_DEMO_FIRMWARE));
}

TEST(Crc32Test, GivesTheCheckValuesOfTheCommonTools)
{
    const std::string check = "123456789";
    EXPECT_EQ(Crc32(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()),
              0xCBF43926u);
    // No bytes give the sum 0, and a null pointer must be accepted with the length 0.
    EXPECT_EQ(Crc32(nullptr, 0), 0u);
    const std::vector<std::uint8_t> erased(kImageSize, 0xFF);
    EXPECT_EQ(Crc32(erased.data(), erased.size()), 0x203C1C06u);
}

TEST(SideRecordsTest, StartAsListed)
{
    EXPECT_EQ(FirmwareImage::addressRecord.start, 512);
    EXPECT_EQ(FirmwareImage::addressRecord.end, 16384);
    EXPECT_EQ(FirmwareImage::workingCount, 16384);

    const std::vector<std::uint8_t> first = {
        0x40, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x0F, 0x0F, 0x0F, 0x27, 0x00, 0x27, 0x00, 0x00,
        0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x04, 0x00,
        0x00, 0x07, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x19, 0x0E, 0x0F, 0x49};
    const std::vector<std::uint8_t> second = {0x27, 0x00, 0x0F, 0x0F, 0x01, 0x00, 0x00, 0x85, 0xC0,
                                              0x0F, 0xE0, 0x0F, 0x40, 0x0F, 0x00, 0x00, 0x27, 0x00,
                                              0x0F, 0x0F, 0x01, 0x00, 0x00, 0x85, 0xC0, 0x0F, 0xE0,
                                              0x0F, 0x40, 0x0F, 0x00, 0x00, 0xB0};
    // Copying from begin to end compares the length as well as the values, so a block that grew or
    // shrank fails too.
    EXPECT_EQ(std::vector<std::uint8_t>(std::begin(FirmwareImage::firstParameterBlock),
                                        std::end(FirmwareImage::firstParameterBlock)),
              first);
    EXPECT_EQ(std::vector<std::uint8_t>(std::begin(FirmwareImage::secondParameterBlock),
                                        std::end(FirmwareImage::secondParameterBlock)),
              second);
}

// The road tests compare the programmer's memory with the image; these are the properties that
// let them see a lost, doubled, shifted or pair-swapped block.
TEST(DemonstrationImageTest, ShowsEveryKindOfTransferFault)
{
    const std::vector<std::uint8_t> image = LoadPlain(KORVEL_DEMO_FIRMWARE);
    ASSERT_EQ(image.size(), kImageSize);
    const auto block = [&](std::size_t offset, std::size_t size) {
        return std::vector<std::uint8_t>(image.begin() + offset, image.begin() + offset + size);
    };
    // Exchanges the two bytes of each pair, so 1, 2, 3, 4 becomes 2, 1, 4, 3. A block that this
    // leaves unchanged could not reveal swapped pairs.
    const auto swapped = [](std::vector<std::uint8_t> bytes) {
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            std::swap(bytes[i], bytes[i + 1]);
        return bytes;
    };

    // Equal neighbours would hide a block that was skipped or written twice. The loop starts at 64
    // because each block is compared with the one before it.
    for (std::size_t offset = 64; offset < kProgramAreaSize; offset += 64) {
        EXPECT_NE(block(offset - 64, 64), block(offset, 64)) << "alike blocks before " << offset;
        EXPECT_NE(swapped(block(offset, 64)), block(offset, 64)) << "swap hides at " << offset;
    }
    const auto eeprom = block(kEepromAreaOffset, kEepromAreaSize);
    // A set drops duplicates, so equal sizes mean that no value occurs twice and a byte at the
    // wrong EEPROM address shows.
    EXPECT_EQ(std::set<std::uint8_t>(eeprom.begin(), eeprom.end()).size(), kEepromAreaSize);

    // The ends of each memory are not what erased memory reads, so losing one shows.
    for (std::size_t offset : {kProgramAreaOffset, kProgramAreaOffset + kProgramAreaSize - 1,
                               kEepromAreaOffset, kEepromAreaOffset + kEepromAreaSize - 1})
        EXPECT_NE(image[offset], 0xFF) << offset;

    const auto group = block(kEightByteGroupOffset, kEightByteGroupSize);
    EXPECT_EQ(std::string(group.begin(), group.end()), "KORVEL18");

    // search_n returns the end of the range it searched when it finds no 16 equal bytes in a row,
    // which here is the end of the program area and not of the image.
    const auto hasRun = [&](std::uint8_t value) {
        return std::search_n(image.begin(), image.begin() + kProgramAreaSize, 16, value) !=
               image.begin() + kProgramAreaSize;
    };
    EXPECT_TRUE(hasRun(0x00));
    EXPECT_TRUE(hasRun(0xFF));
}
