#pragma once
// What the socket road tests share: the image bytes as the wire carries them, a scoped patch of
// the image for data the carried firmware may not hold, the shared records as the road sets
// them, and a front end that keeps the progress reports beside the recorder's trace.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/firmware_image.h"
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

// Sets image bytes for one test and puts the carried ones back afterwards.
class CImagePatch {
public:
    CImagePatch(std::size_t offset, const std::vector<std::uint8_t>& bytes)
        : m_offset(offset), m_saved(UsableImage() + offset, UsableImage() + offset + bytes.size())
    {
        std::memcpy(FirmwareImage::image + offset, bytes.data(), bytes.size());
    }
    ~CImagePatch() { std::memcpy(FirmwareImage::image + m_offset, m_saved.data(), m_saved.size()); }
    CImagePatch(const CImagePatch&) = delete;
    CImagePatch& operator=(const CImagePatch&) = delete;

private:
    std::size_t m_offset;
    std::vector<std::uint8_t> m_saved;
};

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

// Installed over a recorder: boxes and pauses still go to its trace, progress reports are kept.
class CProgressLog final : public CFrontEnd {
public:
    explicit CProgressLog(CFrontEnd& inner) : m_inner(inner), m_previous(InstallFrontEnd(this)) {}
    ~CProgressLog() override { InstallFrontEnd(m_previous); }
    CProgressLog(const CProgressLog&) = delete;
    CProgressLog& operator=(const CProgressLog&) = delete;

    int MessageBox(const std::string& text, unsigned style) override
    {
        return m_inner.MessageBox(text, style);
    }
    void Sleep(unsigned milliseconds) override { m_inner.Sleep(milliseconds); }
    void ReportProgress(const SProgress& progress) override { reports.push_back(progress); }

    std::vector<SProgress> reports;

private:
    CFrontEnd& m_inner;
    CFrontEnd* m_previous;
};
