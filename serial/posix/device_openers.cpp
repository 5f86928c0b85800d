#include "serial/posix/device_openers.h"

#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "serial/posix/process_table.h"

namespace {

// /dev/ptmx hands out pseudo-terminal masters; the slaves are /dev/pts/<index>, majors 136 to
// 143 (256 minors each where minors had eight bits).
constexpr unsigned kPtmxMajor = 5;
constexpr unsigned kPtmxMinor = 2;
constexpr unsigned kFirstPtySlaveMajor = 136;
constexpr unsigned kLastPtySlaveMajor = 143;
constexpr unsigned kOldMinorsPerMajor = 256;

std::optional<unsigned long> PtyIndex(dev_t device)
{
    const unsigned major = ::major(device);
    if (major < kFirstPtySlaveMajor || major > kLastPtySlaveMajor)
        return std::nullopt;
    return (major - kFirstPtySlaveMajor) * kOldMinorsPerMajor + ::minor(device);
}

// Which pseudo-terminal the master open as `fd` of `process` is: its fdinfo says "tty-index:".
std::optional<unsigned long> MasterIndex(const std::string& process, const char* fd)
{
    std::ifstream info(ProcessFolder(process) + "/fdinfo/" + fd);
    for (std::string field; info >> field;) {
        if (field == "tty-index:") {
            unsigned long index = 0;
            if (info >> index)
                return index;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

struct SUse {
    bool opens = false;    // a descriptor leads to the device
    bool serves = false;   // a descriptor is the device's pseudo-terminal master
};

SUse UseOf(pid_t process, dev_t device, std::optional<unsigned long> ptyIndex)
{
    SUse use;
    const std::string folder = ProcessFolder(std::to_string(process));
    // Hidden (another user's process) or gone since the listing: nothing to say about it.
    const std::unique_ptr<DIR, int (*)(DIR*)> fds(::opendir((folder + "/fd").c_str()), ::closedir);
    if (!fds)
        return use;
    while (const dirent* entry = ::readdir(fds.get())) {
        struct stat target {};
        // Following the link reaches the open file itself, whatever name it was opened by.
        if (entry->d_name[0] == '.' || ::fstatat(::dirfd(fds.get()), entry->d_name, &target, 0) != 0 ||
            !S_ISCHR(target.st_mode))
            continue;
        if (target.st_rdev == device)
            use.opens = true;
        else if (ptyIndex && target.st_rdev == ::makedev(kPtmxMajor, kPtmxMinor) &&
                 MasterIndex(std::to_string(process), entry->d_name) == ptyIndex)
            use.serves = true;
    }
    return use;
}

} // namespace

std::vector<SDeviceOpener> DeviceOpeners(dev_t device)
{
    std::vector<SDeviceOpener> openers;
    const std::optional<unsigned long> ptyIndex = PtyIndex(device);
    const pid_t self = ::getpid();
    for (const pid_t process : VisibleProcesses()) {
        if (process == self)
            continue;
        const SUse use = UseOf(process, device, ptyIndex);
        if (use.opens && !use.serves)
            openers.push_back({static_cast<int>(process), ProcessName(process)});
    }
    return openers;
}
