#pragma once
// CRC-32 as zip, PNG and crc32(1) compute it (reflected polynomial 0xEDB88320, initial and final
// XOR 0xFFFFFFFF), so that a user can check the carried image against a raw dump with common
// tools. Written out rather than taken from a library: the build-time tool has to build wherever
// the updater does, cross-builds included, and this is the whole of it.

#include <cstddef>
#include <cstdint>

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size);
