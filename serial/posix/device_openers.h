#pragma once
// Who else has a terminal device open, from the descriptors of the processes this user may look
// into (proc/<pid>/fd): a second reader without a lock (ModemManager probing a new adapter, a
// forgotten terminal program) takes the programmer's replies, and one that set the exclusive
// flag makes the port busy without a lock to be named by.

#include <sys/stat.h>

#include <vector>

#include "serial/open_failure.h"

// The processes other than this one that have `device` (its stat record) open, in ascending
// order. A
// process holding the master of that pseudo-terminal serves the line's other end (korvel-sim, a
// serial bridge, a container's console): it is left out.
std::vector<SDeviceOpener> DeviceOpeners(const struct stat& device);
