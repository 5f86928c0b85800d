#pragma once
// Image bytes set for one test, for data the carried firmware may not hold (a run of identical
// blocks, an all-zero EEPROM block); the carried bytes are put back afterwards.

#include <cstdint>
#include <cstring>
#include <vector>

#include "image/firmware_image.h"
#include "tests/support/sim_press.h"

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
