/*
 * Tests the Intel HEX reader and writer and the loader that accepts either HEX or raw images.
 * Small helpers build correct records, which the table of cases joins into whole files; faulty
 * records that the helpers cannot produce are spelled out by hand. Each case goes through one
 * parameterized test that expects either an exact image or an exact line and message. The writer
 * is then checked against the reader, and the loader against files written to a scratch folder.
 */
#include <cstdio>
#include <utility>

#include <gtest/gtest.h>

#include "image/firmware_file.h"
#include "image/intel_hex.h"
#include "tests/image/image_checks.h"
#include "tests/support/scratch_folder.h"

namespace {

// One record as a toolchain writes it, checksum and all.
std::string Record(std::uint16_t offset, std::uint8_t type, const std::vector<std::uint8_t>& data)
{
    // The count, the offset with its high byte first, and the type all enter the checksum,
    // followed by the data. The count is a single byte, so the data may hold at most 255 bytes.
    std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(data.size()),
                                       static_cast<std::uint8_t>(offset >> 8),
                                       static_cast<std::uint8_t>(offset), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (std::uint8_t b : bytes)
        sum += b;
    // Makes all bytes of the record add up to 0 modulo 256. Data(0, {0x12}) sums to 0x01 + 0x12 =
    // 0x13, so the checksum is 0xED and the text ":0100000012ED". A sum ending in 0x00 gives
    // 0x100, which the cast turns into 0x00.
    bytes.push_back(static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
    std::string text = ":";
    char digits[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        text += digits;
    }
    return text + "\n";
}

std::string Data(std::uint16_t offset, const std::vector<std::uint8_t>& data)
{
    return Record(offset, 0x00, data);
}

// Sets the upper 16 bits of the address for the data records that follow: after
// LinearAddress(0x00F0), Data(0xFF, ...) stands at 0xF000FF.
std::string LinearAddress(std::uint16_t upper)
{
    return Record(0, 0x04,
                  {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)});
}

const std::string kEnd = ":00000001FF\n";

std::vector<std::uint8_t> Sixteen(std::uint8_t first)
{
    std::vector<std::uint8_t> bytes(16);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

// The tail of the message for an address that fits no region. The good cases below show where the
// regions land in the image: program memory at 0, the EEPROM at 0x1FF00, the ID locations at
// 0x20000 and the configuration bytes at 0x20008.
const char* const kOutside =
    " is outside program memory (0x000000-0x007FFF), the ID locations (0x200000-0x200007), the "
    "configuration bytes (0x300000-0x30000D) and data EEPROM (0xF00000-0xF000FF)";

struct SHexCase {
    const char* name;
    std::string text;
    // A good file: the image bytes it sets (all others 0xFF). A bad one: the line and message.
    std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
    // Counted from 1; 0 stands for a fault of the file as a whole, such as an empty one.
    int errorLine = 0;
    std::string error;
};

SHexCase Good(const char* name, std::string text,
              std::vector<std::pair<std::size_t, std::uint8_t>> bytes)
{
    return {name, std::move(text), std::move(bytes), 0, ""};
}

// The message must not be empty, because the test takes a case without one for a good file.
SHexCase Bad(const char* name, std::string text, int line, std::string message)
{
    return {name, std::move(text), {}, line, std::move(message)};
}

// GoogleTest prints a failing parameter through this operator, which it finds because it stands in
// the namespace of the type.
std::ostream& operator<<(std::ostream& out, const SHexCase& c)
{
    return out << c.name;
}

class MapIntelHexTest : public testing::TestWithParam<SHexCase> {};

TEST_P(MapIntelHexTest, MapsOrRefuses)
{
    const SHexCase& c = GetParam();
    std::vector<std::uint8_t> image;
    SHexError error;
    const bool mapped = MapIntelHex(c.text, image, error);
    if (!c.error.empty()) {
        ASSERT_FALSE(mapped);
        EXPECT_EQ(error.line, c.errorLine);
        EXPECT_EQ(error.message, c.error);
        return;
    }
    ASSERT_TRUE(mapped) << error.line << ": " << error.message;
    // Starting from 0xFF everywhere means that a byte written to an unlisted offset fails the
    // case, just as a missing one does. FirstDifference also reports an image of the wrong size.
    std::vector<std::uint8_t> expected(kImageSize, 0xFF);
    for (const auto& [offset, value] : c.bytes)
        expected[offset] = value;
    const std::size_t at = FirstDifference(image, expected);
    EXPECT_EQ(at, kNoDifference) << "image offset " << std::hex << at;
}

// Some expected values, worked out. The segment record holds 0x0010, which counts in units of 16
// bytes, so offset 4 lands at 0x100 + 4 = 0x104. In WrongChecksum the bytes 01 00 01 00 12 sum to
// 0x14, which wants 0xEC. Sixteen bytes from 0x7FF8 would reach 0x8007, and the message names the
// first one outside, 0x8000. Columns count from 1 with the colon included, which puts the 'G' at
// 10. Bytes set twice are accepted when they agree and refused when they differ.
INSTANTIATE_TEST_SUITE_P(
    Files, MapIntelHexTest,
    testing::Values(
        Good("DataAtZero", Data(0, {0x12, 0x34}) + kEnd, {{0, 0x12}, {1, 0x34}}),
        Good("LastProgramBytes", Data(0x7FFE, {0xAB, 0xCD}) + kEnd,
             {{0x7FFE, 0xAB}, {0x7FFF, 0xCD}}),
        Good("EepromByExtendedLinearAddress",
             LinearAddress(0x0000) + Data(2, {0x01}) + LinearAddress(0x00F0) + Data(0, {0xE0}) +
                 Data(0xFF, {0xEF}) + kEnd,
             {{2, 0x01}, {0x1FF00, 0xE0}, {0x1FFFF, 0xEF}}),
        Good("IdLocations", LinearAddress(0x0020) + Data(6, {0x07, 0x08}) + kEnd,
             {{0x20006, 0x07}, {0x20007, 0x08}}),
        Good("ConfigurationBytes",
             LinearAddress(0x0030) + Data(1, {0x22}) + Data(0x0D, {0x40}) + kEnd,
             {{0x20009, 0x22}, {0x20015, 0x40}}),
        Good("ExtendedSegmentAddress", Record(0, 0x02, {0x00, 0x10}) + Data(4, {0x77}) + kEnd,
             {{0x104, 0x77}}),
        Good("CrLfBlankLinesAndLowerCase", ":01000000ab54\r\n\r\n" + Data(1, {0x5A}) + kEnd,
             {{0, 0xAB}, {1, 0x5A}}),
        Good("RepeatedBytesThatAgree", Data(0, {0x10, 0x11}) + Data(1, {0x11}) + kEnd,
             {{0, 0x10}, {1, 0x11}}),
        Good("StartAddressRecordIgnored", Record(0, 0x05, {0, 0, 2, 0}) + Data(0, {0x01}) + kEnd,
             {{0, 0x01}}),
        Bad("WrongChecksum", Data(0, {0x12}) + ":0100010012EE\n" + kEnd, 2,
            "checksum is 0xEE, the record's bytes want 0xEC"),
        Bad("MissingEndRecord", Data(0, {0x12}) + Data(1, {0x13}), 2,
            "the file ends without an end record (:00000001FF)"),
        Bad("EmptyFile", "", 0, "the file is empty"),
        Bad("RecordAfterEnd", kEnd + Data(0, {0x12}), 2, "record after the end record"),
        Bad("ProgramRecordRunsPast0x7FFF", Data(0x7FF8, Sixteen(0)) + kEnd, 1,
            std::string("address 0x008000") + kOutside),
        Bad("AddressBetweenRegions", LinearAddress(0x0001) + Data(0x0010, {0}) + kEnd, 2,
            std::string("address 0x010010") + kOutside),
        Bad("PastTheEeprom", LinearAddress(0x00F0) + Data(0x0100, {0}) + kEnd, 2,
            std::string("address 0xF00100") + kOutside),
        Bad("PastTheIdLocations", LinearAddress(0x0020) + Data(0x08, {0}) + kEnd, 2,
            std::string("address 0x200008") + kOutside),
        Bad("PastTheConfigurationBytes", LinearAddress(0x0030) + Data(0x0E, {0}) + kEnd, 2,
            std::string("address 0x30000E") + kOutside),
        Bad("OverlapThatDisagrees", Data(0, {0x10, 0x11}) + Data(1, {0x99}) + kEnd, 2,
            "address 0x000001 set to 0x99 here but to 0x11 on line 1"),
        Bad("NoColon", "0100000012ED\n" + kEnd, 1, "a record must begin with ':'"),
        Bad("NotAHexDigit", ":01000000G2ED\n" + kEnd, 1, "'G' at column 10 is not a hex digit"),
        Bad("OddDigitCount", ":0100000012E\n" + kEnd, 1, "odd number of hex digits"),
        Bad("TooShort", ":00\n" + kEnd, 1, "record too short"),
        Bad("CountDisagreesWithLength", ":0200000012EC\n" + kEnd, 1,
            "record says 2 data bytes but holds 1"),
        Bad("UnknownRecordType", Record(0, 0x06, {}) + kEnd, 1, "unknown record type 0x06"),
        Bad("ShortLinearAddress", Record(0, 0x04, {0x00}) + kEnd, 1,
            "an extended linear address record must hold 2 data bytes, not 1"),
        Bad("EndRecordWithData", Record(0, 0x01, {0x00}), 1,
            "the end record must hold 0 data bytes, not 1"),
        Bad("SegmentedRecordPastItsSegment", Record(0, 0x02, {0, 0}) + Data(0xFFFF, {1, 2}) + kEnd,
            2, "record runs past the end of its 64 KiB segment")),
    [](const testing::TestParamInfo<SHexCase>& info) { return std::string(info.param.name); });

// The writer must produce exactly what the reader maps back; the demonstration file, written by
// its own generator, is the witness for both.
TEST(WriteFirmwareHexTest, WritesTheDemonstrationFileBackAsItStands)
{
    const std::string text = ReadWholeFile(KORVEL_DEMO_FIRMWARE);
    std::vector<std::uint8_t> image;
    SHexError error;
    ASSERT_TRUE(MapIntelHex(text, image, error)) << error.line << ": " << error.message;
    // The texts are compared, not the bytes they stand for, so record length, order, letter case
    // and line ends must match as well.
    EXPECT_EQ(WriteFirmwareHex(image.data()), text);
}

TEST(WriteIntelHexTest, StartsANewLinearAddressWhereASpanCrosses64KiB)
{
    // Sixteen bytes from 0xFFF8 leave eight below 0x10000 and eight from there on. A record's
    // offset has only 16 bits, so the second half needs a new upper address and starts again at
    // offset 0.
    const std::vector<std::uint8_t> bytes = Sixteen(0x40);
    const std::string text = WriteIntelHex({{0xFFF8, bytes, 0}});
    EXPECT_EQ(text, LinearAddress(0) + Data(0xFFF8, {bytes.begin(), bytes.begin() + 8}) +
                        LinearAddress(1) + Data(0, {bytes.begin() + 8, bytes.end()}) + kEnd);
    std::vector<SHexData> read;
    SHexError error;
    ASSERT_TRUE(ReadIntelHex(text, read, error));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].address, 0x10000u);
    EXPECT_EQ(read[1].line, 4);
}

class LoadFirmwareFileTest : public testing::Test {
protected:
    std::string Path(const char* name) const { return m_folder.File(name); }
    CScratchFolder m_folder;
};

TEST_F(LoadFirmwareFileTest, TakesARawImageOfTheRightSizeAsItStands)
{
    // A raw image may well begin with ':'; its name then says what it is.
    for (const auto& [name, firstByte] :
         {std::pair{"release.bin", ':'}, std::pair{"release.img", ';'}}) {
        std::string raw(kImageSize, '\0');
        // Steps of 7 wrap through all 256 byte values before they repeat, so a byte that is lost
        // or altered on loading shows.
        for (std::size_t i = 0; i < raw.size(); ++i)
            raw[i] = static_cast<char>(i * 7);
        // The name release.bin settles that the file is raw in spite of the ':'. The name
        // release.img does not, so there the first byte must be something other than ':'.
        raw[0] = firstByte;
        WriteWholeFile(Path(name), raw);
        std::vector<std::uint8_t> image;
        SHexError error;
        ASSERT_TRUE(LoadFirmwareFile(Path(name), image, error)) << name << ": " << error.message;
        EXPECT_EQ(FirstDifference(image, {raw.begin(), raw.end()}), kNoDifference) << name;
    }
}

TEST_F(LoadFirmwareFileTest, SaysWhyAFileCannotBeUsed)
{
    const std::string size = std::to_string(kImageSize);
    // The sizes 100 and one byte too many fall on either side of the only size accepted, and the
    // name decides which message they get. In bad.hex the bytes 01 00 00 00 12 sum to 0x13, which
    // wants 0xED.
    const struct {
        const char* name;
        std::string content;
        int line;
        std::string message;
    } cases[] = {
        {"short.bin", std::string(100, '\x01'), 0,
         "a raw image must be exactly " + size + " bytes, this file has 100"},
        {"long.img", std::string(kImageSize + 1, '\x01'), 0,
         "is neither Intel HEX (its first byte is not ':') nor a raw image (exactly " + size +
             " bytes, this file has " + std::to_string(kImageSize + 1) + ")"},
        {"bad.hex", Data(0, {1}) + ":0100000012EE\n" + kEnd, 2,
         "checksum is 0xEE, the record's bytes want 0xED"},
    };
    for (const auto& c : cases) {
        WriteWholeFile(Path(c.name), c.content);
        std::vector<std::uint8_t> image;
        SHexError error;
        EXPECT_FALSE(LoadFirmwareFile(Path(c.name), image, error)) << c.name;
        EXPECT_EQ(error.line, c.line) << c.name;
        EXPECT_EQ(error.message, c.message) << c.name;
    }
    SHexError error;
    std::vector<std::uint8_t> image;
    // This file was not written, so opening it must fail with a message of its own.
    EXPECT_FALSE(LoadFirmwareFile(Path("absent.hex"), image, error));
    EXPECT_EQ(error.message, "cannot be opened");
}

}   // namespace
