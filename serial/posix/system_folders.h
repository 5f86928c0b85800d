#pragma once
// Where the kernel tells what the port checks ask: which terminals are consoles, who has a
// device open, whose terminal a device is. Tests point them at a fake of their own.

#include <string>

struct SSystemFolders {
    std::string proc = "/proc";   // consoles, and each process's stat, fd/ and fdinfo/
    std::string sys = "/sys";     // class/tty/<name>/{dev,active}, class/tty/console/active
    std::string dev = "/dev";     // console: in a container, a pseudo-terminal of the host's
    std::string run = "/run";     // udev/data/c<major>:<minor>: what udev says of a device
};

// The folders every later open consults.
void UseSystemFolders(const SSystemFolders& folders);
const SSystemFolders& SystemFolders();
