#include "serial/posix/process_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "serial/posix/system_folders.h"

namespace {

// The slaves of /dev/ptmx's pseudo-terminals: majors 136 to 143 (256 minors each where minors
// had eight bits).
constexpr unsigned kFirstPtySlaveMajor = 136;
constexpr unsigned kLastPtySlaveMajor = 143;
constexpr unsigned kOldMinorsPerMajor = 256;

// A device number as stat's tty_nr field encodes it: major in bits 8-19, minor in bits 0-7 and
// 20-31.
dev_t DecodeDeviceNumber(std::uint32_t number)
{
    const unsigned major = static_cast<unsigned>((number >> 8) & 0xFFF);
    const unsigned minor = static_cast<unsigned>((number & 0xFF) | ((number >> 12) & 0xFFF00));
    return ::makedev(major, minor);
}

// A process's name as the kernel keeps it: TASK_COMM_LEN less its terminating zero.
constexpr std::size_t kKeptNameBytes = 15;

std::string BaseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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

}   // namespace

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
    const std::string folder = ProcessFolder(std::to_string(process));
    std::string comm;
    std::getline(std::ifstream(folder + "/comm"), comm);
    // The kernel keeps only the first 15 bytes of a name ("firmware_update"): the program's
    // own name, from the file it runs or the name it was started by, is the whole of it. One
    // that does not begin with the kept name is another program's (an interpreter's, or a
    // process that renamed itself): the kept name is then what the process calls itself.
    if (comm.size() < kKeptNameBytes)
        return comm;
    const auto extends = [&](const std::string& name) {
        return name.size() > comm.size() && name.compare(0, comm.size(), comm) == 0;
    };
    std::string path(PATH_MAX, '\0');
    const ssize_t length = ::readlink((folder + "/exe").c_str(), path.data(), path.size());
    if (length > 0) {
        path.resize(static_cast<std::size_t>(length));
        if (const std::string name = BaseName(path); extends(name))
            return name;
    }
    std::string started;
    std::getline(std::ifstream(folder + "/cmdline", std::ios::binary), started, '\0');
    if (const std::string name = BaseName(started); extends(name))
        return name;
    return comm;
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
    // Fields 8 to 13 (the foreground group, flags and page faults), then 14 and 15.
    unsigned long long skipped = 0, userTicks = 0, systemTicks = 0;
    long long foreground = 0;
    fields >> foreground;
    for (int field = 9; field <= 13; ++field)
        fields >> skipped;
    fields >> userTicks >> systemTicks;
    return SProcessStat{static_cast<pid_t>(session),
                        terminal == 0 ? 0
                                      : DecodeDeviceNumber(static_cast<std::uint32_t>(terminal)),
                        fields ? userTicks + systemTicks : 0};
}

void ForEachOpenFile(pid_t process,
                     const std::function<void(const char* fd, const struct stat& file)>& visit)
{
    const std::string folder = ProcessFolder(std::to_string(process)) + "/fd";
    const std::unique_ptr<DIR, int (*)(DIR*)> fds(::opendir(folder.c_str()), ::closedir);
    if (!fds)
        return;
    while (const dirent* entry = ::readdir(fds.get())) {
        struct stat file {};
        // Following the link reaches the open file itself, whatever name it was opened by.
        if (entry->d_name[0] != '.' && ::fstatat(::dirfd(fds.get()), entry->d_name, &file, 0) == 0)
            visit(entry->d_name, file);
    }
}

std::optional<unsigned long> PtyIndex(dev_t device)
{
    const unsigned major = ::major(device);
    if (major < kFirstPtySlaveMajor || major > kLastPtySlaveMajor)
        return std::nullopt;
    return (major - kFirstPtySlaveMajor) * kOldMinorsPerMajor + ::minor(device);
}

bool IsSameTerminal(const struct stat& a, const struct stat& b)
{
    if (!S_ISCHR(a.st_mode) || !S_ISCHR(b.st_mode) || a.st_rdev != b.st_rdev)
        return false;
    return !PtyIndex(a.st_rdev) || a.st_dev == b.st_dev;
}
