#pragma once
// The processes this user may look at, as the proc folder shows them (SystemFolders().proc): the
// searches for who else has a device open, or has it as their terminal, read them from here.

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The numbers of the processes the proc folder lists, in ascending order.
std::vector<pid_t> VisibleProcesses();

// The folder of `process` ("1234", or "self") in the proc folder.
std::string ProcessFolder(const std::string& process);

// The name of the process's program ("bash", "firmware_updater"): the name the process gave
// itself, made whole from the program's file or the name it was started by where the kernel
// kept only its first 15 bytes; "" where it cannot be read. Any process may call itself
// anything: words for a person pass it through PrintableText.
std::string ProcessName(pid_t process);

struct SProcessStat {
    pid_t session = 0;
    dev_t terminal = 0;                // the controlling terminal; 0 for none
    unsigned long long cpuTicks = 0;   // user + system time so far, in clock ticks
};

// The session, controlling terminal and CPU time of `process` ("1234", or "self"). An ended
// process still has its record until it is reaped.
std::optional<SProcessStat> ReadProcessStat(const std::string& process);

// Calls `visit` with the number and the stat record of each file `process` has open, where this
// user may look into it (another user's process shows none).
void ForEachOpenFile(pid_t process,
                     const std::function<void(const char* fd, const struct stat& file)>& visit);

// Which pseudo-terminal `device` (an st_rdev) is, by its index under /dev/pts; none for any other
// device.
std::optional<unsigned long> PtyIndex(dev_t device);

// Whether two stat records are the same terminal. A pty's number is only unique within its
// devpts instance: a container or a chroot with one of its own has a /dev/pts/0 too, told apart
// by the file system it lives on. Any other device is the same device whatever node names it.
bool IsSameTerminal(const struct stat& a, const struct stat& b);
