// The settings file reader against any bytes: the line rules must give the same answer however
// the file arrives in pieces, the platform's reader over a real file must agree with them, and
// no port name it hands out may hold a space.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "settings/settings_file.h"

namespace {

std::string g_fileName;

void Require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

bool Same(const SSettingsRead& a, const SSettingsRead& b)
{
    return a.found == b.found && a.portName == b.portName;
}

void RemoveScratch()
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(g_fileName).parent_path(), ignored);
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string folder = (std::filesystem::temp_directory_path() / "korvel-fuzz-XXXXXX").string();
    Require(::mkdtemp(folder.data()) != nullptr, "a scratch folder");
    g_fileName = folder + "/" + kSettingsFileName;
    std::atexit(RemoveScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);

    CSettingsText whole;
    whole.Feed(text, size);
    const SSettingsRead expected = whole.Finish();
    if (expected.found)
        Require(expected.portName.find(' ') == std::string::npos, "no space in a port name");
    else
        Require(expected.portName.empty(), "no port name unless one was found");

    // Pieces of a length the input picks, as short reads would bring them.
    CSettingsText pieces;
    const std::size_t step = size == 0 ? 1 : data[0] % 7 + 1;
    for (std::size_t at = 0; at < size; at += step)
        pieces.Feed(text + at, std::min(step, size - at));
    Require(Same(pieces.Finish(), expected), "pieces read as the whole");

    const int fd = ::open(g_fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Require(fd >= 0, "the scratch file opens");
    Require(::write(fd, data, size) == static_cast<ssize_t>(size), "the scratch file is written");
    ::close(fd);
    // A file larger than any settings file is refused unread, whatever it holds.
    const SSettingsRead read = ReadSettingsFile(g_fileName);
    if (size > kLargestSettingsFile)
        Require(!read.found && read.unread, "an oversized file is refused");
    else
        Require(Same(read, expected), "the file reader agrees");
    return 0;
}
