#pragma once
// The socket road moves the image in byte pairs with the odd-offset byte first, so every program
// word goes high byte first, as the programmer writes it into the socketed chip.

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t kSocketPairBytes = 2;
// A memory phase's block: 16 pairs.
constexpr std::uint32_t kSocketBlockBytes = 32;
constexpr std::int32_t kSocketBlockWords = 16;

// `length` bytes (even) from `from` to `to`, each pair swapped.
inline void CopySwappedPairs(const std::uint8_t* from, std::size_t length, std::uint8_t* to)
{
    for (std::size_t k = 0; k + 1 < length; k += 2) {
        to[k] = from[k + 1];
        to[k + 1] = from[k];
    }
}
