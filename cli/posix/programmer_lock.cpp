#include "cli/programmer_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool IsNameSafe(const std::string& text)
{
    if (text.empty())
        return false;
    for (const unsigned char c : text)
        if (!std::isalnum(c) && c != '.' && c != '_' && c != '-')
            return false;
    return true;
}

std::string LockFolder()
{
    const char* folder = std::getenv("KORVEL_LOCK_DIR");
    return folder && *folder ? folder : "/run/lock";
}

// The lock file's descriptor, opened for reading: flock needs no more, and a file another user
// made (another service instance's dynamic user) opens for reading where a create would be
// refused in a sticky folder (fs.protected_regular). A new file is made readable by all
// whatever the umask (the service's is 077), or the next user could not take the lock at all.
int OpenLockFile(const std::string& path)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        const int made =
            ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (made >= 0 && ::fchmod(made, 0644) != 0) {
            ::close(made);
            return -1;
        }
        if (made >= 0 || errno != EEXIST)
            return made;
    }
    return -1;
}

}   // namespace

CProgrammerLock::CProgrammerLock(const std::string& port, const SPortListRoots& roots)
{
    struct stat device {};
    if (::stat(port.c_str(), &device) != 0 || !S_ISCHR(device.st_mode))
        return;
    std::string fileName;
    const auto adapter = FindUsbAdapter(roots, port);
    if (adapter && IsNameSafe(adapter->vendorId) && IsNameSafe(adapter->productId) &&
        IsNameSafe(adapter->serial)) {
        m_identity = adapter->vendorId + ":" + adapter->productId + ":" + adapter->serial;
        fileName = "usb-" + adapter->vendorId + "-" + adapter->productId + "-" + adapter->serial;
    } else {
        const std::string number =
            std::to_string(major(device.st_rdev)) + ":" + std::to_string(minor(device.st_rdev));
        m_identity = "device " + number;
        fileName = "dev-" + std::to_string(major(device.st_rdev)) + "-" +
                   std::to_string(minor(device.st_rdev));
    }
    m_path = LockFolder() + "/korvel-update-" + fileName + ".lock";
    // The holder removes the file before it lets go, so a lock taken on a file that has since
    // been removed (or replaced) holds nothing: look again at what the name is now.
    for (;;) {
        m_fd = OpenLockFile(m_path);
        if (m_fd < 0) {
            m_problem = "cannot make the lock " + m_path + ": " + std::strerror(errno);
            return;
        }
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                m_held = false;
            else
                m_problem = "cannot lock " + m_path + ": " + std::strerror(errno);
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        struct stat locked {
        }, named{};
        if (::fstat(m_fd, &locked) == 0 && ::stat(m_path.c_str(), &named) == 0 &&
            locked.st_dev == named.st_dev && locked.st_ino == named.st_ino)
            return;
        ::close(m_fd);
    }
}

CProgrammerLock::~CProgrammerLock()
{
    if (m_fd < 0)
        return;
    // Removed while still held: nothing is left in the lock folder once the press has ended.
    // Another user's file in the sticky folder stays (EPERM), which is as safe.
    ::unlink(m_path.c_str());
    ::close(m_fd);
}
