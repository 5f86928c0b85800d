#pragma once
// What the socket road tests share: the image bytes as the wire carries them, a scoped patch of
// the image for data the carried firmware may not hold, the shared records as the road sets
// them, and a front end that keeps the progress reports beside the recorder's trace.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "image/firmware_image.h"
#include "tests/support/image_patch.h"
#include "tests/support/progress_log.h"
#include "tests/support/recorder.h"
#include "tests/support/sim_press.h"

// The road only ever runs on the usable image (the window descrambles it at start-up), so every
// test here does too, from before the first test on.
inline const bool kImageUsable = UsableImage() != nullptr;

// `length` image bytes from `offset`, each pair odd byte first.
inline std::vector<std::uint8_t> WireBytes(std::size_t offset, std::size_t length)
{
    const std::uint8_t* image = UsableImage();
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t k = 0; k < length; k += 2) {
        bytes[k] = image[offset + k + 1];
        bytes[k + 1] = image[offset + k];
    }
    return bytes;
}

inline std::string WriteEntry(const std::uint8_t* bytes, std::size_t length)
{
    return "W[" + Hex(bytes, length) + "]";
}

// The records as the road leaves them for its phases (start 0, working count = end), put back
// afterwards so no test depends on another's.
class CSocketRecords {
public:
    explicit CSocketRecords(std::int32_t workingCount = FirmwareImage::addressRecord.end)
        : m_record(FirmwareImage::addressRecord), m_workingCount(FirmwareImage::workingCount)
    {
        FirmwareImage::addressRecord.start = 0;
        FirmwareImage::workingCount = workingCount;
    }
    ~CSocketRecords()
    {
        FirmwareImage::addressRecord = m_record;
        FirmwareImage::workingCount = m_workingCount;
    }
    CSocketRecords(const CSocketRecords&) = delete;
    CSocketRecords& operator=(const CSocketRecords&) = delete;

private:
    SAddressRecord m_record;
    std::int32_t m_workingCount;
};
