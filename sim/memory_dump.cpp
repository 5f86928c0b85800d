/*
 * Turns the memories of a simulated programmer into Intel HEX text and puts that text on disk.
 * DumpMemories builds all three texts before it touches a file, then passes them one by one to
 * WriteFileAtomically, which stops the chain at the first failure. Files replaced before that
 * failure keep their new contents.
 */
#include "sim/memory_dump.h"

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include "image/intel_hex.h"

namespace {

constexpr std::uint64_t kProgramAddress = 0x000000;
constexpr std::uint64_t kEepromAddress = 0xF00000;   // where PIC tools put data EEPROM

template <std::size_t N>
SHexData Span(std::uint64_t address, const std::array<std::uint8_t, N>& bytes)
{
    return {address, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), 0};
}

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string* error)
{
    // The temporary name shares the target's directory, so the rename stays within one file
    // system.
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    bool ok = file != nullptr;
    if (ok)
        ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The close comes first in the condition so that it happens even after a short write; its
    // result counts because buffered bytes may fail only here.
    if (file)
        ok = std::fclose(file) == 0 && ok;
    if (ok)
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    // The message is built before the removal, which could overwrite errno.
    if (!ok) {
        *error = path + ": " + std::generic_category().message(errno);
        std::remove(temporary.c_str());
    }
    return ok;
}

}   // namespace

bool DumpMemories(const CProgrammerModel& model, const std::string& directory, std::string* error)
{
    const std::string program = WriteIntelHex({Span(kProgramAddress, model.programMemory)});
    const std::string eeprom = WriteIntelHex({Span(kEepromAddress, model.eeprom)});
    const std::string chip = WriteIntelHex(
        {Span(kProgramAddress, model.chip.programMemory), Span(kEepromAddress, model.chip.eeprom)});
    return WriteFileAtomically(directory + "/program-memory.hex", program, error) &&
           WriteFileAtomically(directory + "/eeprom.hex", eeprom, error) &&
           WriteFileAtomically(directory + "/socket-chip.hex", chip, error);
}

bool EndsARoad(const std::string& exchange)
{
    return exchange == "e7" || exchange == "config-close";
}
