#pragma once
// A programmer model served on a pseudo-terminal for the length of one test, for running
// korvel-update against it as a user would.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "image/firmware_image.h"
#include "sim/programmer_model.h"
#include "sim/pty_host.h"
#include "tests/support/cli_run.h"
#include "tests/support/scratch_folder.h"

class CliEndToEndTest : public testing::Test {
protected:
    void Serve(SSimConfig config)
    {
        m_model = std::make_unique<CProgrammerModel>(config);
        m_host = std::make_unique<CPtyHost>(*m_model);
        std::string error;
        ASSERT_TRUE(m_host->Start(&error)) << error;
    }
    void TearDown() override
    {
        if (m_host)
            m_host->Stop();
    }
    const std::string& Port() const { return m_host->SlavePath(); }

    std::unique_ptr<CProgrammerModel> m_model;
    std::unique_ptr<CPtyHost> m_host;
    CScratchFolder m_dir;
};

// A port as the test finds it through a descriptor of its own: its settings, and whether it is
// exclusive (TIOCGEXCL; root passes TIOCEXCL, so opening it again would tell nothing).
struct SPortState {
    termios settings{};
    int exclusive = -1;
};

inline SPortState PortStateOf(const std::string& path)
{
    SPortState state;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    EXPECT_EQ(::tcgetattr(fd, &state.settings), 0);
    EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &state.exclusive), 0);
    ::close(fd);
    return state;
}

inline bool SameSettings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc) &&
           ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b);
}

// The line as another program left it, unlike what the updater sets: 9600 baud, carriage
// returns and line feeds translated.
inline void SetAnotherProgramsSettings(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios other{};
    ASSERT_EQ(::tcgetattr(fd, &other), 0);
    ::cfsetspeed(&other, B9600);
    other.c_iflag |= ICRNL;
    other.c_oflag |= OPOST | ONLCR;
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &other), 0);
    ::close(fd);
}

// What a close puts back of the settings `found`: all of them but echo and the signal
// characters, which a line that may still be live never gets.
inline termios AsPutBack(termios found)
{
    found.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOPRT | ECHOKE | ISIG);
    return found;
}

// The port has its settings as `found` (as put back) and is not exclusive.
inline void ExpectPortAsFound(const std::string& path, const SPortState& found)
{
    const SPortState left = PortStateOf(path);
    EXPECT_TRUE(SameSettings(left.settings, AsPutBack(found.settings))) << "the port is left raw";
    EXPECT_EQ(left.exclusive, 0) << "the port is left exclusive";
}
