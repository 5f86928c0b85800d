#include "serial/open_failure.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "serial/posix/device_openers.h"
#include "serial/posix/process_table.h"
#include "serial/posix/system_folders.h"

// The process whose lock on the device refused us, from the kernel's lock table; for a refusal
// by the exclusive flag (EBUSY), which no table records, a process that has the device open.
// A pty host holding the device open is no holder: the flag it is refused by was left behind.
void FindHolder(SOpenFailure* failure)
{
    struct stat target {};
    if (::stat(failure->device.c_str(), &target) != 0)
        return;
    if (failure->code == EBUSY) {
        if (!S_ISCHR(target.st_mode))
            return;
        const std::vector<SDeviceOpener> openers = DeviceOpeners(target);
        if (!openers.empty()) {
            failure->holderId = openers.front().processId;
            failure->holderName = openers.front().name;
        }
        return;
    }
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, where;
        int pid = 0;
        if (!(fields >> number >> kind) || kind == "->")   // "->": a waiter, not a holder
            continue;
        if (!(fields >> mode >> access >> pid >> where))
            continue;
        // where: MAJOR:MINOR:INODE of the file's own device, in hex for the first two.
        const auto first = where.find(':');
        const auto second = where.rfind(':');
        if (first == second || where.substr(second + 1) != std::to_string(target.st_ino))
            continue;
        const unsigned long major = std::strtoul(where.substr(0, first).c_str(), nullptr, 16);
        const unsigned long minor =
            std::strtoul(where.substr(first + 1, second - first - 1).c_str(), nullptr, 16);
        if (major != ::major(target.st_dev) || minor != ::minor(target.st_dev))
            continue;
        failure->holderId = pid;
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::getline(comm, failure->holderName);
        return;
    }
}

namespace {

// Whether udev marks `device` as one of the modems ModemManager probes when it appears.
bool IsModemCandidate(dev_t device)
{
    std::ifstream data(SystemFolders().run + "/udev/data/c" + std::to_string(::major(device)) +
                       ":" + std::to_string(::minor(device)));
    for (std::string line; std::getline(data, line);)
        if (line == "E:ID_MM_CANDIDATE=1")
            return true;
    return false;
}

}   // namespace

std::vector<SDeviceOpener> FindOtherOpeners(const std::string& device)
{
    struct stat target {};
    if (::stat(device.c_str(), &target) != 0 || !S_ISCHR(target.st_mode))
        return {};
    std::vector<SDeviceOpener> openers = DeviceOpeners(target);
    // ModemManager runs as root, and an ordinary user cannot see its descriptors: where it
    // probes this adapter it is named all the same, since it takes replies as any opener does.
    if (!IsModemCandidate(target.st_rdev))
        return openers;
    for (const pid_t process : VisibleProcesses()) {
        if (ProcessName(process) != "ModemManager")
            continue;
        bool seen = false;
        ForEachOpenFile(process, [&](const char*, const struct stat&) { seen = true; });
        const bool named = std::any_of(openers.begin(), openers.end(), [&](const auto& opener) {
            return opener.processId == process;
        });
        if (!seen && !named)
            openers.push_back({static_cast<int>(process), "ModemManager", true});
    }
    return openers;
}

EOpenFailureKind ClassifyOpenError(int code)
{
    switch (code) {
    case 0:
        return EOpenFailureKind::kNone;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return EOpenFailureKind::kNotFound;
    // EWOULDBLOCK comes from the lock another updater (or minicom) holds, EBUSY from TIOCEXCL.
    case EBUSY:
    case EWOULDBLOCK:
        return EOpenFailureKind::kBusy;
    case EACCES:
    case EPERM:
        return EOpenFailureKind::kPermission;
    case ENOTTY:
    case EISDIR:
        return EOpenFailureKind::kNotSerial;
    default:
        return EOpenFailureKind::kOther;
    }
}

std::string OpenErrorText(int code)
{
    return std::error_code(code, std::generic_category()).message();
}
