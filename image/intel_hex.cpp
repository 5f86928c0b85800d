/*
 * Reads Intel HEX text into addressed byte runs and writes such runs back as text. ReadIntelHex
 * goes line by line: DecodeRecord checks and converts the digits, then the record type either adds
 * data, moves the base address or ends the file. The base persists from one record to the next, so
 * record order matters. WriteIntelHex splits its spans into short records through AppendRecord and
 * emits a new upper address when the high 16 bits change.
 */
#include "image/intel_hex.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::uint8_t kRecordData = 0x00;
constexpr std::uint8_t kRecordEnd = 0x01;
constexpr std::uint8_t kRecordSegmentAddress = 0x02;
constexpr std::uint8_t kRecordStartSegment = 0x03;
constexpr std::uint8_t kRecordLinearAddress = 0x04;
constexpr std::uint8_t kRecordStartLinear = 0x05;
constexpr std::size_t kRecordOverhead = 5;   // count, two address bytes, type, checksum
constexpr std::size_t kBytesPerLine = 16;
constexpr std::uint64_t kSegmentSize = 0x10000;

int DigitValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return -1;
}

// One record's bytes (count through checksum) from the digits after the colon.
bool DecodeRecord(std::string_view digits, std::vector<std::uint8_t>& bytes, std::string& fault)
{
    // All digits are checked before any is converted, so the -1 of DigitValue never reaches the
    // arithmetic below. The reported column is i + 2 because columns count from 1 and the colon
    // takes the first.
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (DigitValue(digits[i]) < 0) {
            fault = "'" + std::string(1, digits[i]) + "' at column " + std::to_string(i + 2) +
                    " is not a hex digit";
            return false;
        }
    }
    if (digits.size() % 2 != 0) {
        fault = "odd number of hex digits";
        return false;
    }
    bytes.clear();
    for (std::size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(
            static_cast<std::uint8_t>(DigitValue(digits[i]) * 16 + DigitValue(digits[i + 1])));
    // Must come before the subtraction below, which would wrap for fewer than five bytes.
    if (bytes.size() < kRecordOverhead) {
        fault = "record too short";
        return false;
    }
    const std::size_t dataCount = bytes.size() - kRecordOverhead;
    if (bytes[0] != dataCount) {
        fault = "record says " + std::to_string(bytes[0]) + " data bytes but holds " +
                std::to_string(dataCount);
        return false;
    }
    // The checksum is the two's complement of the sum of the bytes before it. For
    // :0400000001020304F2 the sum is 0x0E and 0x100 - 0x0E = 0xF2. The outer mask turns 0x100 into
    // 0 when the sum's low byte is zero.
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        sum += bytes[i];
    const unsigned wanted = (0x100u - (sum & 0xFFu)) & 0xFFu;
    if (bytes.back() != wanted) {
        fault = "checksum is " + HexText(bytes.back(), 2) + ", the record's bytes want " +
                HexText(wanted, 2);
        return false;
    }
    return true;
}

void AppendHexByte(std::string& text, unsigned value)
{
    static const char kDigits[] = "0123456789ABCDEF";
    text += kDigits[(value >> 4) & 0x0F];
    text += kDigits[value & 0x0F];
}

// The count must fit the one-byte count field; data may be null when count is 0, as for the end
// record.
void AppendRecord(std::string& text, std::uint16_t offset, std::uint8_t type,
                  const std::uint8_t* data, std::size_t count)
{
    unsigned sum = static_cast<unsigned>(count) + (offset >> 8) + (offset & 0xFF) + type;
    text += ':';
    AppendHexByte(text, static_cast<unsigned>(count));
    AppendHexByte(text, offset >> 8);
    AppendHexByte(text, offset & 0xFF);
    AppendHexByte(text, type);
    for (std::size_t i = 0; i < count; ++i) {
        AppendHexByte(text, data[i]);
        sum += data[i];
    }
    AppendHexByte(text, (0x100u - (sum & 0xFFu)) & 0xFFu);
    text += '\n';
}

}   // namespace

// On failure, data keeps the records accepted before the faulty line, so a caller should use it
// only after true.
bool ReadIntelHex(std::string_view text, std::vector<SHexData>& data, SHexError& error)
{
    data.clear();
    // Added to each data record's 16-bit offset; it stays in force until the next address record
    // replaces it.
    std::uint64_t base = 0;
    bool segmented = false;   // the base came from a type 02 record
    bool ended = false;
    int lineNumber = 0;
    std::vector<std::uint8_t> bytes;
    const auto fail = [&](std::string message) {
        error = {lineNumber, std::move(message)};
        return false;
    };

    std::size_t position = 0;
    while (position < text.size()) {
        // With no further newline, find returns npos and min turns it into the text's end, so an
        // unterminated last line is still read.
        const std::size_t lineEnd = std::min(text.find('\n', position), text.size());
        std::string_view line = text.substr(position, lineEnd - position);
        position = lineEnd + 1;
        ++lineNumber;
        // Accepts CRLF line ends.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Blank lines are skipped but still counted, and they are allowed even after the end
        // record.
        if (line.empty())
            continue;
        if (ended)
            return fail("record after the end record");
        if (line.front() != ':')
            return fail("a record must begin with ':'");
        std::string fault;
        if (!DecodeRecord(line.substr(1), bytes, fault))
            return fail(fault);

        const std::size_t count = bytes[0];
        // The offset is stored high byte first.
        const std::uint16_t offset = static_cast<std::uint16_t>(bytes[1] << 8 | bytes[2]);
        const std::uint8_t type = bytes[3];
        // Points into bytes, which the next line overwrites, so data records copy their payload.
        const std::uint8_t* payload = bytes.data() + 4;
        // Fills in the error through fail when the count differs, so callers need only return
        // false.
        const auto expectCount = [&](std::size_t wanted, const char* what) {
            if (count == wanted)
                return true;
            fail(std::string(what) + " must hold " + std::to_string(wanted) + " data bytes, not " +
                 std::to_string(count));
            return false;
        };
        switch (type) {
        case kRecordData:
            // Where a segmented record would wrap to its segment's start is a matter on which
            // tools disagree, and no PIC toolchain writes one: refuse it rather than guess.
            if (segmented && offset + count > kSegmentSize)
                return fail("record runs past the end of its 64 KiB segment");
            data.push_back({base + offset, {payload, payload + count}, lineNumber});
            break;
        case kRecordEnd:
            if (!expectCount(0, "the end record"))
                return false;
            ended = true;
            break;
        case kRecordSegmentAddress:
            if (!expectCount(2, "an extended segment address record"))
                return false;
            // A segment counts in 16-byte paragraphs: 0x1000 gives base 0x10000.
            base = static_cast<std::uint64_t>(payload[0] << 8 | payload[1]) << 4;
            segmented = true;
            break;
        case kRecordLinearAddress:
            if (!expectCount(2, "an extended linear address record"))
                return false;
            // The payload is the upper half of a 32-bit address: 0x00F0 gives base 0xF00000, where
            // data EEPROM begins.
            base = static_cast<std::uint64_t>(payload[0] << 8 | payload[1]) << 16;
            segmented = false;
            break;
        // Checked for length, then ignored: a start address places no bytes.
        case kRecordStartSegment:
        case kRecordStartLinear:
            if (!expectCount(4, "a start address record"))
                return false;
            break;
        default:
            return fail("unknown record type " + HexText(type, 2));
        }
    }
    // A missing end record is refused because the file may have been cut short. Line number 0
    // means the text held no characters; a file of blank lines gets the second message.
    if (!ended) {
        if (lineNumber == 0)
            return fail("the file is empty");
        return fail("the file ends without an end record (:00000001FF)");
    }
    return true;
}

// The digit count is a minimum width: larger values print in full, and 24 characters hold the
// prefix, sixteen digits and the null.
std::string HexText(std::uint64_t value, int digits)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

std::string WriteIntelHex(const std::vector<SHexData>& spans)
{
    std::string text;
    // No address shifted right by 16 can equal this, so the first data always gets an address
    // record, even at address 0.
    std::uint64_t upper = ~std::uint64_t{0};
    for (const SHexData& span : spans) {
        std::size_t done = 0;
        while (done < span.bytes.size()) {
            const std::uint64_t address = span.address + done;
            if ((address >> 16) != upper) {
                upper = address >> 16;
                // The record has room for 16 upper bits only, so span addresses must stay below 4
                // GiB.
                const std::uint8_t high[2] = {static_cast<std::uint8_t>(upper >> 8),
                                              static_cast<std::uint8_t>(upper)};
                AppendRecord(text, 0, kRecordLinearAddress, high, 2);
            }
            // A record never crosses into the next 64 KiB: its offset field could not say so.
            const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(
                {kBytesPerLine, span.bytes.size() - done, kSegmentSize - (address & 0xFFFF)}));
            AppendRecord(text, static_cast<std::uint16_t>(address & 0xFFFF), kRecordData,
                         span.bytes.data() + done, count);
            done += count;
        }
    }
    // Written even when there are no spans, since ReadIntelHex refuses text without it.
    AppendRecord(text, 0, kRecordEnd, nullptr, 0);
    return text;
}
