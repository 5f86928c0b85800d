#pragma once
// The bootloader's wire format, which the road speaks and the programmer model answers: command
// bytes, the layout of write frames and verify requests, and their checksum. No toolkit here.

#include <cstddef>
#include <cstdint>

constexpr std::uint8_t kBootloaderEnter = 0xEF;   // to the running firmware
constexpr std::uint8_t kBootloaderVersionQuery = 0xE5;
constexpr std::uint8_t kBootloaderWriteFlash = 0xEB;
constexpr std::uint8_t kBootloaderWriteEeprom = 0xEA;
constexpr std::uint8_t kBootloaderVerifyFlash = 0xFB;
constexpr std::uint8_t kBootloaderVerifyEeprom = 0xFA;
constexpr std::uint8_t kBootloaderFinish = 0xE7;

constexpr std::size_t kBlockBytes = 64;
constexpr std::size_t kBlockAddressBytes = 3;   // little-endian byte address
constexpr std::size_t kBlockDataOffset = 1 + kBlockAddressBytes;
// Command, address, 64 data bytes, checksum.
constexpr std::size_t kWriteFrameBytes = kBlockDataOffset + kBlockBytes + 1;   // 69
// Command, address, checksum.
constexpr std::size_t kVerifyRequestBytes = kBlockDataOffset + 1;   // 5
constexpr std::size_t kVersionReplyBytes = 3;                       // three ASCII digits, "180"

// The entry with a challenge: the opening exchange, then this many rounds of one byte each.
constexpr int kChallengeRounds = 10;
// The bootloader needs this long after the entry before it listens.
constexpr unsigned kAfterEntryMs = 500;

// The bootloader's breathing time between phases, and before the closing command.
constexpr unsigned kBetweenPhasesMs = 50;
constexpr unsigned kBeforeFinishMs = 100;

// The byte that makes the 8-bit sum of `bytes` and itself 0.
constexpr std::uint8_t FrameChecksum(const std::uint8_t* bytes, std::size_t length)
{
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < length; ++i)
        sum = static_cast<std::uint8_t>(sum + bytes[i]);
    return static_cast<std::uint8_t>(0u - sum);
}

// Address bits 0-23 into a frame's bytes 1-3, low byte first.
constexpr void PutBlockAddress(std::uint8_t* frame, std::uint32_t address)
{
    for (std::size_t i = 0; i < kBlockAddressBytes; ++i)
        frame[1 + i] = static_cast<std::uint8_t>(address >> (8 * i));
}

constexpr std::uint32_t GetBlockAddress(const std::uint8_t* frame)
{
    std::uint32_t address = 0;
    for (std::size_t i = 0; i < kBlockAddressBytes; ++i)
        address |= std::uint32_t(frame[1 + i]) << (8 * i);
    return address;
}
