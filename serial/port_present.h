#pragma once
// Whether a port's device is there now, on a platform that can tell (POSIX: its node; Windows:
// its DOS device name). What the rest of the tree asks is PortGoneWithin (serial/port_list.h).

#include <string>

bool PortPresent(const std::string& device);
