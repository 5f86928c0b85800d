/*
 * Turns a firmware file into a flat image and an image back into HEX text. LoadFirmwareFile
 * chooses between copying raw bytes and MapIntelHex, which has ReadIntelHex parse the whole text
 * before it places a single byte. Placement goes through kDeviceRegions, and WriteFirmwareHex
 * walks the same table in the other direction. Failures return false with an SHexError, whose line
 * is 0 when the fault lies with the file as a whole.
 */
#include "image/firmware_file.h"

#include <fstream>
#include <iterator>

namespace {

constexpr std::uint8_t kUnset = 0xFF;   // erased flash and EEPROM read 0xFF

// Null when no region holds the address. The lower bound is tested first, so the unsigned
// subtraction cannot wrap.
const SDeviceRegion* RegionOf(std::uint64_t address)
{
    for (const SDeviceRegion& region : kDeviceRegions)
        if (address >= region.address && address - region.address < region.size)
            return &region;
    return nullptr;
}

bool EndsWithBin(const std::string& path)
{
    // Without this test size() - 4 would wrap for a shorter name.
    if (path.size() < 4)
        return false;
    std::string suffix = path.substr(path.size() - 4);
    // Folds ASCII capitals only, so "FW.BIN" counts as raw too.
    for (char& c : suffix)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return suffix == ".bin";
}

}   // namespace

bool MapIntelHex(std::string_view text, std::vector<std::uint8_t>& image, SHexError& error)
{
    std::vector<SHexData> records;
    if (!ReadIntelHex(text, records, error))
        return false;
    // Reached only once the text has parsed; a refusal further down leaves the image partly
    // filled.
    image.assign(kImageSize, kUnset);
    // The line that set each image byte, so that a second record may repeat a byte but not
    // contradict it.
    std::vector<int> setBy(kImageSize, 0);
    for (const SHexData& record : records) {
        for (std::size_t i = 0; i < record.bytes.size(); ++i) {
            // Looked up per byte because a record may straddle a region's end: 16 bytes at 0x7FF8
            // place eight, then fail at 0x8000.
            const std::uint64_t address = record.address + i;
            const SDeviceRegion* region = RegionOf(address);
            if (!region) {
                error = {record.line,
                         "address " + HexText(address, 6) +
                             " is outside program memory (0x000000-0x007FFF), the ID locations "
                             "(0x200000-0x200007), the configuration bytes (0x300000-0x30000D) and "
                             "data EEPROM (0xF00000-0xF000FF)"};
                return false;
            }
            // For example, EEPROM address 0xF00010 lands at 0x1FF00 + 0x10 = 0x1FF10.
            const std::size_t offset = region->imageOffset + (address - region->address);
            const std::uint8_t value = record.bytes[i];
            // Zero can mean "not set yet" because the reader numbers lines from 1.
            if (setBy[offset] != 0 && image[offset] != value) {
                error = {record.line, "address " + HexText(address, 6) + " set to " +
                                          HexText(value, 2) + " here but to " +
                                          HexText(image[offset], 2) + " on line " +
                                          std::to_string(setBy[offset])};
                return false;
            }
            image[offset] = value;
            setBy[offset] = record.line;
        }
    }
    return true;
}

bool LoadFirmwareFile(const std::string& path, std::vector<std::uint8_t>& image, SHexError& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = {0, "cannot be opened"};
        return false;
    }
    const std::string content{std::istreambuf_iterator<char>(file),
                              std::istreambuf_iterator<char>()};
    if (file.bad()) {
        error = {0, "cannot be read"};
        return false;
    }
    // The name overrides the content test, since a raw image may itself begin with the byte of
    // ':'.
    const bool namedRaw = EndsWithBin(path);
    if (!namedRaw && !content.empty() && content.front() == ':')
        return MapIntelHex(content, image, error);
    if (content.size() != kImageSize) {
        const std::string sizes = "exactly " + std::to_string(kImageSize) +
                                  " bytes, this file has " + std::to_string(content.size());
        error = {0, namedRaw
                        ? "a raw image must be " + sizes
                        : "is neither Intel HEX (its first byte is not ':') nor a raw image (" +
                              sizes + ")"};
        return false;
    }
    image.assign(content.begin(), content.end());
    return true;
}

std::string WriteFirmwareHex(const std::uint8_t* image)
{
    std::vector<SHexData> spans;
    // Bytes between and after the regions, 0x8000-0x1FEFF and 0x20016 onwards, are left out of the
    // text.
    for (const SDeviceRegion& region : kDeviceRegions) {
        const std::uint8_t* first = image + region.imageOffset;
        spans.push_back({region.address, {first, first + region.size}, 0});
    }
    return WriteIntelHex(spans);
}
