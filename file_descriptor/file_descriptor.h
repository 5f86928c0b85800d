#pragma once
// The one owner of a POSIX file descriptor: whatever path a function leaves by, what it opened
// is closed, exactly once. Moving hands the descriptor on; the moved-from owner holds none.

#include <unistd.h>

#include <utility>

class CFileDescriptor {
public:
    CFileDescriptor() = default;
    // Takes `fd` over; a negative number (a failed open) is held as no descriptor.
    explicit CFileDescriptor(int fd) noexcept : m_fd(fd < 0 ? -1 : fd) {}
    ~CFileDescriptor() { (void)Close(); }

    CFileDescriptor(CFileDescriptor&& other) noexcept : m_fd(other.Release()) {}
    CFileDescriptor& operator=(CFileDescriptor&& other) noexcept
    {
        if (this != &other) {
            (void)Close();
            m_fd = other.Release();
        }
        return *this;
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;

    // The number, for the system calls; -1 when none is held.
    int Get() const noexcept { return m_fd; }
    bool IsOpen() const noexcept { return m_fd >= 0; }

    // Hands the number to a caller that closes it itself.
    int Release() noexcept { return std::exchange(m_fd, -1); }

    // Closes now; true when none was held. Linux frees the number even when close() reports an
    // error, so it is forgotten either way: closing it again could close a file someone else
    // has opened under it since. On false, errno says what close() reported (a save that must
    // know its data reached the file checks it).
    bool Close() noexcept
    {
        if (m_fd < 0)
            return true;
        return ::close(std::exchange(m_fd, -1)) == 0;
    }

private:
    int m_fd = -1;
};

// Both ends of a new pipe (`flags` as pipe2 takes them); on false, errno says why and `ends`
// are as they were.
inline bool OpenPipe(CFileDescriptor (&ends)[2], int flags) noexcept
{
    int fds[2];
    if (::pipe2(fds, flags) != 0)
        return false;
    ends[0] = CFileDescriptor(fds[0]);
    ends[1] = CFileDescriptor(fds[1]);
    return true;
}
