#include "serial/posix/device_openers.h"

#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "serial/posix/process_table.h"

namespace {

// /dev/ptmx hands out pseudo-terminal masters.
constexpr unsigned kPtmxMajor = 5;
constexpr unsigned kPtmxMinor = 2;

// Which pseudo-terminal the master open as `fd` of `process` is: its fdinfo says "tty-index:".
std::optional<unsigned long> MasterIndex(pid_t process, const char* fd)
{
    std::ifstream info(ProcessFolder(std::to_string(process)) + "/fdinfo/" + fd);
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

}   // namespace

std::vector<SDeviceOpener> DeviceOpeners(const struct stat& device)
{
    std::vector<SDeviceOpener> openers;
    const std::optional<unsigned long> ptyIndex = PtyIndex(device.st_rdev);
    const pid_t self = ::getpid();
    for (const pid_t process : VisibleProcesses()) {
        if (process == self)
            continue;
        bool opens = false;    // a descriptor leads to the device
        bool serves = false;   // a descriptor is the device's pseudo-terminal master
        ForEachOpenFile(process, [&](const char* fd, const struct stat& file) {
            if (IsSameTerminal(file, device))
                opens = true;
            else if (ptyIndex && S_ISCHR(file.st_mode) &&
                     file.st_rdev == ::makedev(kPtmxMajor, kPtmxMinor) &&
                     MasterIndex(process, fd) == ptyIndex)
                serves = true;
        });
        if (opens && !serves)
            openers.push_back({static_cast<int>(process), ProcessName(process)});
    }
    return openers;
}
