#include "serial/posix/process_table.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/sysmacros.h>

#include "serial/posix/system_folders.h"

namespace {

// A device number as stat's tty_nr field encodes it: major in bits 8-19, minor in bits 0-7 and
// 20-31.
dev_t DecodeDeviceNumber(std::uint32_t number)
{
    const unsigned major = static_cast<unsigned>((number >> 8) & 0xFFF);
    const unsigned minor = static_cast<unsigned>((number & 0xFF) | ((number >> 12) & 0xFFF00));
    return ::makedev(major, minor);
}

bool IsNumber(const char* text)
{
    if (*text == '\0')
        return false;
    for (; *text != '\0'; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

} // namespace

std::vector<pid_t> VisibleProcesses()
{
    std::vector<pid_t> processes;
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(SystemFolders().proc.c_str()),
                                                     ::closedir);
    if (!folder)
        return processes;
    while (const dirent* entry = ::readdir(folder.get()))
        if (IsNumber(entry->d_name))
            processes.push_back(static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10)));
    std::sort(processes.begin(), processes.end());
    return processes;
}

std::string ProcessFolder(const std::string& process)
{
    return SystemFolders().proc + "/" + process;
}

std::string ProcessName(pid_t process)
{
    std::string name;
    std::getline(std::ifstream(ProcessFolder(std::to_string(process)) + "/comm"), name);
    return name;
}

std::optional<SProcessStat> ReadProcessStat(const std::string& process)
{
    std::string stat;
    if (!std::getline(std::ifstream(ProcessFolder(process) + "/stat"), stat))
        return std::nullopt;
    // The name in field 2 is in parentheses and may hold anything, ')' too: count after the last.
    const auto nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string state;
    long parent = 0, group = 0, session = 0;
    long long terminal = 0;   // printed as a signed int
    if (!(fields >> state >> parent >> group >> session >> terminal))
        return std::nullopt;
    return SProcessStat {static_cast<pid_t>(session), 
                         terminal == 0 ? 0 : DecodeDeviceNumber(static_cast<std::uint32_t>(terminal))};
}
