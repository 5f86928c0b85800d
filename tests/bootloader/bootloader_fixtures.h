#pragma once
// What the bootloader tests share: the image's blocks, a recorder script of a bootloader that
// answers every exchange, fault rules by their text, and the memories compared with the image.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/firmware_image.h"
#include "tests/support/fault_rule.h"
#include "tests/support/image_installed.h"
#include "tests/support/image_patch.h"
#include "tests/support/progress_log.h"
#include "tests/support/recorder.h"
#include "tests/support/sim_press.h"

// `length` bytes of `value`, for an image patch.
inline std::vector<std::uint8_t> Filled(std::size_t length, std::uint8_t value)
{
    return std::vector<std::uint8_t>(length, value);
}

inline std::vector<std::uint8_t> ImageBytes(std::size_t offset, std::size_t length)
{
    return std::vector<std::uint8_t>(UsableImage() + offset, UsableImage() + offset + length);
}

inline std::vector<std::uint8_t> VerifyReply(std::size_t offset, std::size_t trailingBytes)
{
    std::vector<std::uint8_t> reply = ImageBytes(offset, 64);
    // The trailing bytes are never judged: make them anything but what a checksum would be.
    for (std::size_t i = 0; i < trailingBytes; ++i)
        reply.push_back(static_cast<std::uint8_t>(0xC3 + offset + i));
    return reply;
}

// A bootloader of `version` that answers a whole transfer correctly. Write frames get an
// arbitrary byte each: their answer is never judged.
inline void ScriptGoodTransfer(CRecorder& recorder, const std::string& version = "180")
{
    const std::size_t trailing = version == "181" ? 1 : 2;
    recorder.ReplyText(version);
    for (int b = 0; b < 504; ++b)
        recorder.Reply({static_cast<std::uint8_t>(b * 7)});
    for (std::size_t b = 0; b < 504; ++b)
        recorder.Reply(VerifyReply(0x200 + 64 * b, trailing));
    for (int b = 0; b < 4; ++b)
        recorder.Reply({static_cast<std::uint8_t>(0xF0 + b)});
    for (std::size_t b = 0; b < 4; ++b)
        recorder.Reply(VerifyReply(0x1FF00 + 64 * b, trailing));
    recorder.Reply({0xE7});
}
