/*
 * XORs the caller's buffer in place, counting offsets from `bytes`, so data handled in pieces must
 * be split at even offsets.
 */
#include "image/scramble.h"

void XorScrambleKey(std::uint8_t* bytes, std::size_t size, const std::uint8_t (&key)[2])
{
    for (std::size_t offset = 0; offset < size; ++offset)
        bytes[offset] ^= key[offset % 2];
}
