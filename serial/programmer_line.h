#pragma once
// The line the programmer speaks: 19200 baud, 8 data bits, no parity, one stop bit. Every port
// opens it, and whatever paces or times bytes as the line carries them (the simulator, the
// page, the progress model, the benchmarks) counts with the same figures.

#include <cstdint>

inline constexpr std::int32_t kLineBaudRate = 19200;
inline constexpr std::uint8_t kLineDataBits = 8;
// OpenWith's parity check, parity and stop bits: none, none, one (0 on every platform).
inline constexpr std::uint32_t kLineParityCheck = 0;
inline constexpr std::uint8_t kLineParity = 0;
inline constexpr std::uint8_t kLineStopBits = 0;
// Bit times a byte takes: the start bit, 8 data bits, the stop bit.
inline constexpr int kLineBitsPerByte = 10;
