#include "serial/posix/terminal_refusal.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "serial/posix/process_table.h"
#include "serial/posix/session_terminals.h"

namespace {

// /dev/tty stands for the controlling terminal, /dev/console for whichever terminal the kernel
// writes its messages to.
constexpr unsigned kAliasMajor = 5;
constexpr unsigned kTtyMinor = 0;
constexpr unsigned kConsoleMinor = 1;
// tty0 names the foreground virtual terminal, whose own "active" names the next step; no chain
// is longer than this.
constexpr int kLongestActiveChain = 4;

// "4:64", as /proc/consoles and sys/class/tty/<name>/dev write a device number.
bool ParseDeviceNumber(const std::string& text, dev_t* device)
{
    unsigned major = 0;
    unsigned minor = 0;
    char colon = 0;
    std::istringstream in(text);
    if (!(in >> major >> colon >> minor) || colon != ':')
        return false;
    *device = ::makedev(major, minor);
    return true;
}

// Adds the device of tty `name` and, where it stands for another tty ("tty0" for the
// foreground virtual terminal), that one's too.
void AddTty(const std::string& name, int depth, std::set<dev_t>* devices)
{
    if (depth > kLongestActiveChain || name.empty() || name.find('/') != std::string::npos ||
        name == "." || name == "..")
        return;
    const std::string folder = SystemFolders().sys + "/class/tty/" + name;
    std::string number;
    dev_t device = 0;
    if (std::getline(std::ifstream(folder + "/dev"), number) && ParseDeviceNumber(number, &device))
        devices->insert(device);
    std::ifstream active(folder + "/active");
    for (std::string next; active >> next;)
        AddTty(next, depth + 1, devices);
}

std::set<dev_t> ConsoleDevices()
{
    std::set<dev_t> devices = {::makedev(kAliasMajor, kConsoleMinor)};
    // "ttyS0                -W- (EC p a)    4:64": the name first, the device number last.
    std::ifstream consoles(SystemFolders().proc + "/consoles");
    for (std::string line; std::getline(consoles, line);) {
        std::istringstream fields(line);
        std::string name, field, last;
        fields >> name;
        while (fields >> field)
            last = field;
        dev_t device = 0;
        if (ParseDeviceNumber(last, &device))
            devices.insert(device);
        AddTty(name, 0, &devices);
    }
    std::ifstream active(SystemFolders().sys + "/class/tty/console/active");
    for (std::string name; active >> name;)
        AddTty(name, 0, &devices);
    // In a container (LXC, systemd-nspawn, docker -t) /dev/console is a pseudo-terminal of the
    // host's, bound over the name: the kernel's lists do not know it.
    struct stat console {};
    if (::stat((SystemFolders().dev + "/console").c_str(), &console) == 0 &&
        S_ISCHR(console.st_mode))
        devices.insert(console.st_rdev);
    return devices;
}

// The terminal of this process's session, from the kernel's own record of the process,
// without opening /dev/tty.
bool IsControllingTerminal(dev_t device)
{
    const std::optional<SProcessStat> stat = ReadProcessStat("self");
    return stat && stat->terminal != 0 && stat->terminal == device;
}

bool IsStandardStream(const struct stat& device)
{
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat info {};
        if (::isatty(stream) && ::fstat(stream, &info) == 0 && IsSameTerminal(info, device))
            return true;
    }
    return false;
}

}   // namespace

EOpenFailureKind TerminalRefusal(const struct stat& device, int fd, SDeviceOpener* owner)
{
    if (!S_ISCHR(device.st_mode))
        return EOpenFailureKind::kNone;
    const dev_t number = device.st_rdev;
    if (ConsoleDevices().count(number) != 0)
        return EOpenFailureKind::kConsole;
    // tcgetsid answers only for the caller's own controlling terminal.
    if (number == ::makedev(kAliasMajor, kTtyMinor) || (fd >= 0 && ::tcgetsid(fd) != -1) ||
        IsControllingTerminal(number) || IsStandardStream(device))
        return EOpenFailureKind::kControllingTerminal;
    if (const std::optional<SDeviceOpener> session = TerminalOwner(device)) {
        if (owner)
            *owner = *session;
        return EOpenFailureKind::kSessionTerminal;
    }
    return EOpenFailureKind::kNone;
}

const char* TerminalRefusalReason(EOpenFailureKind kind)
{
    switch (kind) {
    case EOpenFailureKind::kConsole:
        return "it is this machine's console";
    case EOpenFailureKind::kControllingTerminal:
        return "it is the terminal this program runs in";
    case EOpenFailureKind::kSessionTerminal:
        return "it is the terminal of another session";
    default:
        return "";
    }
}
