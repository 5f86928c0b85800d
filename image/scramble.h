#pragma once
// The image's stored form is the usable image with a two-byte pattern XORed in: the key's first
// byte on every even offset, its second on every odd one. XOR undoes itself, so this one
// operation both makes the stored form at build time and turns it back at start-up.

#include <cstddef>
#include <cstdint>

void XorScrambleKey(std::uint8_t* bytes, std::size_t size, const std::uint8_t (&key)[2]);
