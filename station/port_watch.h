#pragma once
// Tells the station when the machine's serial ports may have changed, so that it lists them
// again: inotify on the device folders on Linux (nothing runs while nothing changes), a look at
// the registry's port list once a second on Windows.

#include <functional>
#include <memory>
#include <string>

#include "serial/port_list.h"

class CPortWatch {
public:
    CPortWatch();
    ~CPortWatch();
    CPortWatch(const CPortWatch&) = delete;
    CPortWatch& operator=(const CPortWatch&) = delete;

    // Watches the ports under `devRoot` (what ListSerialPorts lists); `changed` is called on the
    // watch's own thread. False with the reason when the watch cannot start.
    bool Start(const std::string& devRoot, std::function<void()> changed, std::string* error);

private:
    struct SPlatform;
    std::unique_ptr<SPlatform> m_platform;
};

// The device folder the station lists and watches: KORVEL_DEV_ROOT when set (for tests: a
// folder of symbolic links to pseudo-terminals), "/dev" otherwise; Windows lists its registry and
// has no such folder.
std::string StationDevRoot();
// The folders ListSerialPorts looks in, with StationDevRoot() for the devices.
SPortListRoots StationPortRoots();
