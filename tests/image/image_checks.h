#pragma once
// Small helpers for the image tests: comparing whole images without printing 128 KiB, and
// reading files.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

constexpr std::size_t kNoDifference = static_cast<std::size_t>(-1);

// The first offset at which the two differ (a shorter one differs where it ends).
inline std::size_t FirstDifference(const std::vector<std::uint8_t>& a,
                                   const std::vector<std::uint8_t>& b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return i;
    return a.size() == b.size() ? kNoDifference : std::min(a.size(), b.size());
}

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void WriteWholeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}
