#pragma once
// How long reading a settings file takes, and refusing an oversized one, and how much memory each
// needs: the reader runs in a child of its own, so that its peak resident set is the kernel's count
// for it alone.

#include <cstdint>
#include <string>

enum class ESettingsShape {
    kOneLine,      // one line of 'X' the whole size long, then a key line
    kShortLines,   // key lines of 14 bytes the whole size long, the last one differing
};

struct SSettingsReadRun {
    bool ok = false;
    std::string failure;
    double seconds = 0;    // ReadSettingsFile, start to answer
    long peakRssKiB = 0;   // the reading child's peak
};

// Writes a settings file of `bytes` bytes in `shape` to `path`; false when it cannot.
bool WriteOversizedSettings(const std::string& path, ESettingsShape shape, std::uint64_t bytes,
                            std::string* error);
// Reads `path` in a child and checks that the last key line's name came back, or with
// `refused`, that the file was refused unread.
SSettingsReadRun MeasureSettingsRead(const std::string& path, bool refused);
