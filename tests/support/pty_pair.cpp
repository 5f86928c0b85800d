/*
 * Opens a pseudo-terminal pair in raw mode and moves a test's bytes through the master end. Both
 * descriptors are non-blocking, so sending and receiving try the system call first and wait in
 * poll when it yields nothing. Line settings and the exclusive flag go through the slave
 * descriptor, which stays open until destruction even if the master is closed earlier.
 */
#include "tests/support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <stdexcept>

CPtyPair::CPtyPair()
{
    // O_NOCTTY keeps the pty from becoming the test process's controlling terminal. The slave can
    // be opened further down because grantpt and unlockpt have run by then.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 ||
        ::ptsname_r(m_master, name, sizeof name) != 0)
        throw std::runtime_error("no pseudo-terminal");
    m_slavePath = name;
    termios raw{};
    ::tcgetattr(m_master, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(m_master, TCSANOW, &raw);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_slave < 0)
        throw std::runtime_error("cannot open " + m_slavePath);
    // Raw from the start: a cooked slave would echo the test's bytes back before the port opens.
    termios slave = SlaveSettings();
    ::cfmakeraw(&slave);
    SetSlaveSettings(slave);
}

CPtyPair::~CPtyPair()
{
    CloseMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

void CPtyPair::Send(const std::vector<std::uint8_t>& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        // The 1000 ms limit starts afresh with each wait, so a long send may take longer in total
        // as long as bytes keep moving.
        pollfd watch{m_master, POLLOUT, 0};
        if (::poll(&watch, 1, 1000) <= 0)
            throw std::runtime_error("the pty takes no more bytes");
    }
}

std::vector<std::uint8_t> CPtyPair::Receive(std::size_t count, std::chrono::milliseconds timeout)
{
    std::vector<std::uint8_t> bytes;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (bytes.size() < count) {
        std::uint8_t chunk[256];
        // Asks for no more than is still missing: with `count` 300 the reads are capped at 256 and
        // then 44 bytes, and later bytes stay queued for the next call.
        const ssize_t n = ::read(m_master, chunk, std::min(sizeof chunk, count - bytes.size()));
        if (n > 0) {
            bytes.insert(bytes.end(), chunk, chunk + n);
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd watch{m_master, POLLIN, 0};
        // The check for `left` comes first because poll takes a negative timeout as waiting
        // forever. Running out of time returns the bytes so far instead of throwing.
        if (left.count() <= 0 || ::poll(&watch, 1, static_cast<int>(left.count())) <= 0)
            break;
    }
    return bytes;
}

void CPtyPair::CloseMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    // Makes a second call, such as the destructor's, a no-op; the old number may by then belong to
    // another open file.
    m_master = -1;
}

bool CPtyPair::Exclusive() const
{
    int exclusive = 0;
    return ::ioctl(m_slave, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
}

termios CPtyPair::SlaveSettings() const
{
    termios settings{};
    ::tcgetattr(m_slave, &settings);
    return settings;
}

void CPtyPair::SetSlaveSettings(const termios& settings)
{
    ::tcsetattr(m_slave, TCSANOW, &settings);
}

std::chrono::milliseconds Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}
