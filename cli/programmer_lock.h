#pragma once
// One road a programmer: a press holds a lock named by its adapter's identity for as long as it
// runs, so that a re-plug during a road (a second device node for the same adapter) or a second
// name of one adapter (/dev/ttyUSB0 and its /dev/serial/by-id symbolic link) gives one road, not
// two on one line. The identity is the USB adapter's vendor:product:serial where it has a serial
// number, else the device's number; the lock is a flock on a file in KORVEL_LOCK_DIR (for
// tests) or /run/lock, let go by the kernel when the process ends however it ends, and removed
// by a press that ends in order.

#include <string>

#include "serial/port_list.h"

class CProgrammerLock {
public:
    // Takes the lock for the programmer on `port`, without waiting.
    CProgrammerLock(const std::string& port, const SPortListRoots& roots);
    ~CProgrammerLock();
    CProgrammerLock(const CProgrammerLock&) = delete;
    CProgrammerLock& operator=(const CProgrammerLock&) = delete;

    // False only when another press holds it. A lock that could not be made at all (no lock
    // folder) holds, with the reason in Problem(): the port's own lock still refuses a second
    // opener of one device.
    bool Held() const { return m_held; }
    // What names the programmer: "0403:6001:A12345", "device 188:0"; "" when the port is not
    // there (the press then fails to open it).
    const std::string& Identity() const { return m_identity; }
    const std::string& Problem() const { return m_problem; }

private:
    int m_fd = -1;
    std::string m_path;
    bool m_held = true;
    std::string m_identity;
    std::string m_problem;
};
