#pragma once
// Intel HEX as PIC toolchains write it (INHX32): data records (00), the end record (01) and
// extended linear addresses (04); extended segment addresses (02) from older tools are read too,
// and start-address records (03, 05) are accepted and ignored, as they mean nothing to a PIC.
// Plain C++ so that the build-time firmware tool, the simulator's dump writer and the tests can
// all use it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A run of bytes at one absolute address: one data record as read, or a span to be written.
struct SHexData {
    std::uint64_t address = 0;   // 64-bit so that the last byte of any record has an address
    std::vector<std::uint8_t> bytes;
    int line = 0;   // 1-based line the record stood on; the writer ignores it
};

// What is wrong, and on which 1-based line; line 0 when it concerns the file as a whole.
struct SHexError {
    int line = 0;
    std::string message;
};

// Reads every data record in file order, each with its absolute address. Lines may end in LF
// or CR LF; empty lines are skipped. False, with the first fault in `error`, on a malformed
// record, a wrong checksum, a record after the end record or a missing end record.
bool ReadIntelHex(std::string_view text, std::vector<SHexData>& data, SHexError& error);

// The records for these spans, 16 data bytes a line, an extended linear address record wherever
// the upper 16 address bits change, and the end record; upper-case digits, LF line ends.
std::string WriteIntelHex(const std::vector<SHexData>& spans);

// "0x3C", "0x00F000": the value in upper-case hex, at least `digits` digits, for messages.
std::string HexText(std::uint64_t value, int digits);
