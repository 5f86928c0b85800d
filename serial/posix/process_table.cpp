#include "serial/posix/process_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string_view>

#include "file_descriptor/file_descriptor.h"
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

// A stat record is a few hundred bytes; this leaves room for the longest name a kernel thread
// shows and every field after it.
constexpr std::size_t kLongestStatRecord = 4096;

// The fields of a stat record after the name, one after the other.
class CStatFields {
public:
    explicit CStatFields(std::string_view text) : m_rest(text) {}

    void SkipWord()
    {
        SkipSpace();
        while (!m_rest.empty() && !IsSpace(m_rest.front()))
            m_rest.remove_prefix(1);
    }
    // False, and nothing taken, when the next field is no number of that type.
    template <typename Number>
    bool Next(Number* value)
    {
        SkipSpace();
        const auto [end, error] =
            std::from_chars(m_rest.data(), m_rest.data() + m_rest.size(), *value);
        if (error != std::errc())
            return false;
        m_rest.remove_prefix(static_cast<std::size_t>(end - m_rest.data()));
        return true;
    }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }
    void SkipSpace()
    {
        while (!m_rest.empty() && IsSpace(m_rest.front()))
            m_rest.remove_prefix(1);
    }

    std::string_view m_rest;
};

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
    // Read and taken apart by hand: a press reads the record of every process twice before its
    // road, and a stream for each would cost more than the kernel's reading of it.
    const CFileDescriptor file(
        ::open((ProcessFolder(process) + "/stat").c_str(), O_RDONLY | O_CLOEXEC));
    char record[kLongestStatRecord];
    const ssize_t length = file.IsOpen() ? ::read(file.Get(), record, sizeof record) : -1;
    if (length <= 0)
        return std::nullopt;
    // The first line only, as the kernel writes one.
    const char* const lineEnd = std::find(record, record + length, '\n');
    // The name in field 2 is in parentheses and may hold anything, ')' too: count after the last.
    const char* nameEnd = lineEnd;
    while (nameEnd != record && nameEnd[-1] != ')')
        --nameEnd;
    if (nameEnd == record)
        return std::nullopt;
    const std::string_view rest(nameEnd, static_cast<std::size_t>(lineEnd - nameEnd));
    CStatFields fields(rest);
    // Field 3, the state, then the parent, the group, the session and the terminal (printed
    // as a signed int).
    fields.SkipWord();
    long long parent = 0, group = 0, session = 0, terminal = 0;
    if (!fields.Next(&parent) || !fields.Next(&group) || !fields.Next(&session) ||
        !fields.Next(&terminal))
        return std::nullopt;
    // Fields 8 to 13 (the foreground group, flags and page faults), then 14 and 15.
    long long foreground = 0;
    unsigned long long skipped = 0, userTicks = 0, systemTicks = 0;
    bool times = fields.Next(&foreground);
    for (int field = 9; field <= 13; ++field)
        times = times && fields.Next(&skipped);
    times = times && fields.Next(&userTicks) && fields.Next(&systemTicks);
    return SProcessStat{static_cast<pid_t>(session),
                        terminal == 0 ? 0
                                      : DecodeDeviceNumber(static_cast<std::uint32_t>(terminal)),
                        times ? userTicks + systemTicks : 0};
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
        // Following the symbolic link reaches the open file itself, whatever name it was opened by.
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
