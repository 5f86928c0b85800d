// The one owner of a descriptor: it closes what it holds when its last owner goes, hands it on
// when moved or released, and reports a failed close without ever closing a number twice.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include <gtest/gtest.h>

#include "file_descriptor/file_descriptor.h"

namespace {

// Whether `fd` is a descriptor of this process. Checked right after the step under test, with
// nothing opened in between that could take the number again.
bool IsLive(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

int OpenNull()
{
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    return fd;
}

}   // namespace

TEST(FileDescriptor, ClosesWhatItHoldsWhenItsLastOwnerGoes)
{
    const int number = OpenNull();
    {
        CFileDescriptor first(number);
        CFileDescriptor second(std::move(first));
        EXPECT_FALSE(first.IsOpen());
        EXPECT_EQ(second.Get(), number);
        CFileDescriptor third;
        third = std::move(second);
        EXPECT_FALSE(second.IsOpen());
        EXPECT_TRUE(IsLive(number));
    }
    EXPECT_FALSE(IsLive(number));

    // Taking a new descriptor over closes the one held before.
    const int replaced = OpenNull();
    CFileDescriptor holder(replaced);
    holder = CFileDescriptor(OpenNull());
    EXPECT_FALSE(IsLive(replaced));
    EXPECT_TRUE(IsLive(holder.Get()));
}

TEST(FileDescriptor, ReleaseHandsTheNumberOnUnclosed)
{
    const int number = OpenNull();
    {
        CFileDescriptor holder(number);
        EXPECT_EQ(holder.Release(), number);
        EXPECT_FALSE(holder.IsOpen());
    }
    EXPECT_TRUE(IsLive(number));
    ::close(number);
}

TEST(FileDescriptor, CloseReportsAFailedCloseAndForgetsTheNumber)
{
    // A failed open is held as no descriptor, which closes without complaint.
    CFileDescriptor none(::open("/nonexistent/korvel", O_RDONLY | O_CLOEXEC));
    EXPECT_FALSE(none.IsOpen());
    EXPECT_EQ(none.Get(), -1);
    EXPECT_TRUE(none.Close());

    const int number = OpenNull();
    CFileDescriptor holder(number);
    ASSERT_EQ(::close(number), 0);   // gone behind its back: its own close must fail
    errno = 0;
    EXPECT_FALSE(holder.Close());
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(holder.IsOpen());
    EXPECT_TRUE(holder.Close());
}

TEST(FileDescriptor, OpenPipeGivesConnectedEndsOrLeavesThemAlone)
{
    CFileDescriptor ends[2];
    ASSERT_TRUE(OpenPipe(ends, O_CLOEXEC));
    const char sent = 'K';
    ASSERT_EQ(::write(ends[1].Get(), &sent, 1), 1);
    ASSERT_TRUE(ends[1].Close());
    char received = 0;
    EXPECT_EQ(::read(ends[0].Get(), &received, 1), 1);
    EXPECT_EQ(received, sent);
    EXPECT_EQ(::read(ends[0].Get(), &received, 1), 0);   // the write end is gone

    const int kept = ends[0].Get();
    EXPECT_FALSE(OpenPipe(ends, -1));   // flags pipe2 refuses
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(ends[0].Get(), kept);
    EXPECT_FALSE(ends[1].IsOpen());
}
