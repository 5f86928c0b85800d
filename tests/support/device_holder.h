#pragma once
// A process beside the test that holds a terminal device as another program would: open without
// a lock (ModemManager probing an adapter), open with the exclusive flag (a terminal program), as
// its session's terminal (a shell, a getty), or as the server of a new pseudo-terminal (a pty
// host). It calls itself `name`, as ps and /proc show it, and lives until the object goes.

#include <sys/types.h>

#include <functional>
#include <string>

struct SHolderText {
    char text[256] = {};
};
using FHolderSetUp = std::function<const char*(SHolderText& buffer)>;

class CDeviceHolder {
public:
    // Opens `device` (O_NOCTTY), with TIOCEXCL when `exclusive`, as `user` when not -1.
    static CDeviceHolder Opening(const std::string& device, const std::string& name,
                                 bool exclusive = false, uid_t user = uid_t(-1));
    // Starts a session of its own whose controlling terminal is `device` (setsid, TIOCSCTTY).
    static CDeviceHolder SessionOn(const std::string& device, const std::string& name);
    // Opens a new pseudo-terminal and holds its master and a slave descriptor: Text() is the
    // slave's path.
    static CDeviceHolder ServingPty(const std::string& name);
    // Opens `device` and reads whatever comes, as a second reader without a lock does.
    static CDeviceHolder Reading(const std::string& device, const std::string& name);

    // `setUp` runs in the child, after it has taken `name`; the text it returns (nullptr: it
    // failed) comes back as Text(). The child of a test with threads must not allocate, so a
    // text it makes goes into the buffer it is given. `user`, when not -1, is the user the child
    // becomes first. Then the child runs `keep`, or waits.
    CDeviceHolder(const std::string& name, const FHolderSetUp& setUp, uid_t user = uid_t(-1),
                  const std::function<void()>& keep = {});
    CDeviceHolder(CDeviceHolder&& other) noexcept;
    ~CDeviceHolder();
    CDeviceHolder(const CDeviceHolder&) = delete;
    CDeviceHolder& operator=(const CDeviceHolder&) = delete;
    CDeviceHolder& operator=(CDeviceHolder&&) = delete;

    pid_t Pid() const { return m_pid; }
    bool Ready() const { return !m_text.empty(); }
    const std::string& Text() const { return m_text; }

private:
    pid_t m_pid = -1;
    std::string m_text;
};
