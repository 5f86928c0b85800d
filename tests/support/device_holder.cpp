/*
 * Forks a child that takes hold of a terminal and then stays alive until it is killed. The
 * factories differ only in the set-up function they pass on, which runs in the child; the shared
 * constructor forks, prepares the child and reads one line from it through a pipe. That line is
 * sent after the set-up succeeds, so once the constructor returns with a text, the device is
 * already held.
 */
#include "tests/support/device_holder.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

CDeviceHolder CDeviceHolder::Opening(const std::string& device, const std::string& name,
                                     bool exclusive, uid_t user)
{
    return CDeviceHolder(
        name,
        [device, exclusive](SHolderText&) -> const char* {
            // Never closed: the child's life is what keeps the device open. O_NONBLOCK keeps the
            // open from waiting for a carrier.
            const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            if (fd < 0 || (exclusive && ::ioctl(fd, TIOCEXCL) != 0))
                return nullptr;
            return "open";
        },
        user);
}

CDeviceHolder CDeviceHolder::SessionOn(const std::string& device, const std::string& name)
{
    return CDeviceHolder(name, [device](SHolderText&) -> const char* {
        // Only a session leader can take a controlling terminal, so setsid must come before
        // TIOCSCTTY.
        if (::setsid() < 0)
            return nullptr;
        const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0 || ::ioctl(fd, TIOCSCTTY, 0) != 0)
            return nullptr;
        return "session";
    });
}

CDeviceHolder CDeviceHolder::ServingPty(const std::string& name)
{
    return CDeviceHolder(name, [](SHolderText& path) -> const char* {
        // The slave cannot be opened until unlockpt has run on the master. ptsname_r fills the
        // caller's buffer, so nothing is allocated.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
            ::ptsname_r(master, path.text, sizeof path.text) != 0)
            return nullptr;
        if (::open(path.text, O_RDWR | O_NOCTTY | O_NONBLOCK) < 0)
            return nullptr;
        return path.text;
    });
}

CDeviceHolder CDeviceHolder::Reading(const std::string& device, const std::string& name)
{
    // Shared by both functions: the set-up stores the descriptor in the child, and the reading
    // loop picks it up there.
    auto fd = std::make_shared<int>(-1);
    return CDeviceHolder(
        name,
        [device, fd](SHolderText&) -> const char* {
            *fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
            return *fd < 0 ? nullptr : "reading";
        },
        uid_t(-1),
        [fd] {
            char buffer[256];
            // A read of 0 bytes goes round again; an error ends the loop, and the child then just
            // waits.
            while (::read(*fd, buffer, sizeof buffer) >= 0) {
            }
        });
}

CDeviceHolder::CDeviceHolder(const std::string& name, const FHolderSetUp& setUp, uid_t user,
                             const std::function<void()>& keep)
{
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return;
    m_pid = ::fork();
    // With ready[1] at 7, the two close_range calls close 3 to 6 and everything from 8 up. The
    // group is changed before the user, since giving up root first would take away the right to do
    // it.
    if (m_pid == 0) {
        // Nothing of the test's own: a pty master inherited from it would make this a pty host.
        ::close(ready[0]);
        ::close_range(3, static_cast<unsigned>(ready[1]) - 1, 0);
        ::close_range(static_cast<unsigned>(ready[1]) + 1, ~0U, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::prctl(PR_SET_NAME, name.c_str());
        // A process that changed its user is not dumpable, and its /proc entries are then
        // root's: as a program started by that user it is.
        if (user != uid_t(-1) &&
            (::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0 ||
             ::prctl(PR_SET_DUMPABLE, 1) != 0))
            ::_exit(1);
        SHolderText buffer;
        const char* text = setUp(buffer);
        // On failure the exit closes the pipe without a full line, which also ends the parent's
        // read.
        if (!text || ::write(ready[1], text, std::strlen(text)) < 0 ||
            ::write(ready[1], "\n", 1) < 0)
            ::_exit(1);
        if (keep)
            keep();
        // pause returns after a handled signal, hence the loop.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char buffer[256];
    ssize_t n = 0;
    // Up to the newline: the child keeps its end open while it holds the device.
    while ((m_text.empty() || m_text.back() != '\n') &&
           (n = ::read(ready[0], buffer, sizeof buffer)) > 0)
        m_text.append(buffer, static_cast<std::size_t>(n));
    ::close(ready[0]);
    if (!m_text.empty() && m_text.back() == '\n')
        m_text.pop_back();
}

// The moved-from object is left with pid -1, so its destructor does not kill the child that now
// belongs to the new one.
CDeviceHolder::CDeviceHolder(CDeviceHolder&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)), m_text(std::move(other.m_text))
{}

CDeviceHolder::~CDeviceHolder()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
}
