// The Intel HEX reader and the image mapper against any text. A file the reader takes must write
// back and read again as the same bytes at the same addresses; a file it refuses must say on
// which line; the mapper gives a whole image or a reason.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>
#include <vector>

#include "image/firmware_file.h"
#include "image/intel_hex.h"

namespace {

void Require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// Address to byte, a later record winning, as a programmer that writes them in order keeps them.
std::map<std::uint64_t, std::uint8_t> Memory(const std::vector<SHexData>& records)
{
    std::map<std::uint64_t, std::uint8_t> memory;
    for (const SHexData& record : records)
        for (std::size_t i = 0; i < record.bytes.size(); ++i)
            memory[record.address + i] = record.bytes[i];
    return memory;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;

    std::vector<SHexData> records;
    SHexError error;
    if (ReadIntelHex(text, records, error)) {
        // The writer speaks 32-bit addresses only; a record the reader placed beyond them
        // (the last linear base plus a long record) has no form to write back in.
        bool writable = true;
        for (const SHexData& record : records)
            writable &= record.address + record.bytes.size() <= (std::uint64_t{1} << 32);
        if (writable) {
            std::vector<SHexData> again;
            SHexError againError;
            Require(ReadIntelHex(WriteIntelHex(records), again, againError),
                    "what was written reads back");
            Require(Memory(again) == Memory(records), "the same bytes at the same addresses");
        }
    } else {
        Require(!error.message.empty(), "a refusal says why");
        Require(error.line >= 0 && error.line <= lines, "a refusal names a line of the file");
    }

    std::vector<std::uint8_t> image;
    SHexError mapError;
    if (MapIntelHex(text, image, mapError))
        Require(image.size() == kImageSize, "a mapped image is whole");
    else
        Require(!mapError.message.empty(), "a refused mapping says why");
    return 0;
}
