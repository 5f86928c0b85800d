#include "serial/posix/terminal_refusal.h"

#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace {

// /dev/tty stands for the controlling terminal, /dev/console for whichever terminal the kernel
// writes its messages to.
constexpr unsigned kAliasMajor = 5;
constexpr unsigned kTtyMinor = 0;
constexpr unsigned kConsoleMinor = 1;
// tty0 names the foreground virtual terminal, whose own "active" names the next step; no chain
// is longer than this.
constexpr int kLongestActiveChain = 4;

SSystemFolders& Folders()
{
    static SSystemFolders folders;
    return folders;
}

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
    const std::string folder = Folders().sys + "/class/tty/" + name;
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
    std::ifstream consoles(Folders().proc + "/consoles");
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
    std::ifstream active(Folders().sys + "/class/tty/console/active");
    for (std::string name; active >> name;)
        AddTty(name, 0, &devices);
    return devices;
}

// The terminal of this process's session, from the kernel's own record of the process
// (/proc/self/stat, field 7), without opening /dev/tty.
bool IsControllingTerminal(dev_t device)
{
    std::string stat;
    if (!std::getline(std::ifstream(Folders().proc + "/self/stat"), stat))
        return false;
    // The command name in field 2 is in parentheses and may hold anything: count after it.
    const auto nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos)
        return false;
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string state;
    long parent = 0, group = 0, session = 0;
    unsigned long ttyNumber = 0;
    if (!(fields >> state >> parent >> group >> session >> ttyNumber) || ttyNumber == 0)
        return false;
    // Major in bits 8-15, minor in bits 0-7 and 20-31.
    const unsigned major = (ttyNumber >> 8) & 0xFF;
    const unsigned minor = (ttyNumber & 0xFF) | ((ttyNumber >> 12) & 0xFFF00);
    return ::makedev(major, minor) == device;
}

bool IsStandardStream(dev_t device)
{
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat info {};
        if (::isatty(stream) && ::fstat(stream, &info) == 0 && S_ISCHR(info.st_mode) &&
            info.st_rdev == device)
            return true;
    }
    return false;
}

} // namespace

void UseSystemFolders(const SSystemFolders& folders)
{
    Folders() = folders;
}

EOpenFailureKind TerminalRefusal(dev_t device, int fd)
{
    if (ConsoleDevices().count(device) != 0)
        return EOpenFailureKind::kConsole;
    // tcgetsid answers only for the caller's own controlling terminal.
    if (device == ::makedev(kAliasMajor, kTtyMinor) || (fd >= 0 && ::tcgetsid(fd) != -1) ||
        IsControllingTerminal(device) || IsStandardStream(device))
        return EOpenFailureKind::kControllingTerminal;
    return EOpenFailureKind::kNone;
}
