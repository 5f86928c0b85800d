#include "cli/settings_choice.h"

#include <filesystem>
#include <system_error>

#include "services/printable_text.h"
#include "settings/settings_file.h"

namespace {

// Anything under the name counts, a symbolic link that leads nowhere too: reading it says what is
// wrong.
bool IsThere(const std::string& path)
{
    // Errors other than a missing path, such as a folder that may not be searched, give a type
    // other than not_found, so the file counts as there.
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() !=
           std::filesystem::file_type::not_found;
}

std::string InFull(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return PrintableText(error ? path : full.string());
}

}   // namespace

SSettingsChoice ChooseSettingsFile(bool userSettings, const std::string& perUserFile)
{
    const std::string here = kSettingsFileName;
    // The local file wins when both exist. With neither there and no flag, the choice stays with
    // the local name, and the last return names both places.
    const bool perUser =
        userSettings || (!IsThere(here) && !perUserFile.empty() && IsThere(perUserFile));
    const std::string file = perUser ? perUserFile : here;
    if (IsThere(file))
        return {file, "Settings file: " + InFull(file)};
    if (perUser || perUserFile.empty())
        return {file, "No settings file: " + InFull(file) + " is not there."};
    return {file, "No settings file: neither " + InFull(here) + " nor " + InFull(perUserFile) +
                      " is there."};
}
