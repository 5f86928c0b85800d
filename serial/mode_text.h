#pragma once
// The classic mode text of a serial port, as the Windows MODE command and BuildCommDCB take it:
// positional "19200,n,8,1" (optionally after a device prefix, "COM1: 9600,e,7,2") or keywords
// "baud=19200 parity=n data=8 stop=1". Only the four line settings are understood; a text that
// names anything else is refused rather than half applied. Platform-neutral: the port turns the
// result into its own settings record.

#include <cstdint>
#include <optional>
#include <string>

// What a mode text names; a setting it leaves out stays as the port has it.
struct SLineMode {
    std::optional<std::int32_t> baudRate;
    std::optional<std::uint8_t> byteSize;   // 5 .. 8
    std::optional<std::uint8_t> parity;     // 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::optional<std::uint8_t> stopBits;   // 0 one, 1 one and a half, 2 two
};

// False when the text is empty, malformed or names a setting outside the ranges above.
bool ParseModeText(const std::string& text, SLineMode* mode);
