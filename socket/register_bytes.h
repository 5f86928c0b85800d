#pragma once
// The command bytes the register writes and the configuration phase share.

#include <cstdint>

constexpr std::uint8_t kValueCommand = 'p';   // two value bytes follow, repeated back
constexpr std::uint8_t kSelectorOpen = 0x8E;  // a selector sequence begins
constexpr std::uint8_t kSelectorBank = 0x30;  // its second byte
