#pragma once
// The device a port's name stands for, so that two names of one device in one station (a
// by-id symbolic link and /dev/ttyUSB0, two names of one adapter) are one road and not a road and a
// refusal.

#include <string>

// One string a device: the character device's number on POSIX, the upper-cased COM name on
// Windows; the name itself where the system says nothing of it.
std::string PortIdentity(const std::string& port);
