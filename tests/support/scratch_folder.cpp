/*
 * Gives a test a uniquely named folder on disk, with helpers to write, read and list files in it.
 * The derived class also makes that folder the process's working directory, a process-wide
 * setting, and restores the earlier one on destruction.
 */
#include "tests/support/scratch_folder.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

CScratchFolder::CScratchFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "korvel-test-XXXXXX").string();
    // mkdtemp replaces the X's inside `pattern`, so the string holds the real folder name
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no scratch folder");
    m_path = pattern;
}

CScratchFolder::~CScratchFolder()
{
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

void CScratchFolder::Write(const std::string& name, const std::string& bytes) const
{
    std::ofstream file(File(name), std::ios::binary | std::ios::trunc);
    if (!file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw std::runtime_error("cannot write " + name);
}

std::string CScratchFolder::Read(const std::string& name) const
{
    std::ifstream file(File(name), std::ios::binary);
    if (!file)
        return "<missing>";
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> CScratchFolder::Entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

CWorkingFolder::CWorkingFolder() : m_previous(std::filesystem::current_path().string())
{
    std::filesystem::current_path(Path());
}

CWorkingFolder::~CWorkingFolder()
{
    // This body runs before the base destructor, so the process has left the folder when it is
    // removed.
    std::error_code ec;
    std::filesystem::current_path(m_previous, ec);
}
