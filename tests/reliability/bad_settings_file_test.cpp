// Settings files no user meant to write, and things that are no settings file at all: each is
// read in a child process with a deadline, so a hang or a crash shows as such instead of
// stopping the suite. What is not a readable file, or holds no key line, takes the default path
// (found = false); a key line, however odd its bytes, gives its name.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "settings/settings_file.h"
#include "tests/support/cli_run.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr auto kReadDeadline = std::chrono::seconds(30);
constexpr uid_t kNobody = 65534;

// The address space a child may use when it reads a file many times that size. The address
// sanitizer maps terabytes of shadow memory up front, so its builds read without the limit.
constexpr rlim_t kAddressSpaceLimit = rlim_t(256) << 20;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceCanBeLimited = false;
#else
constexpr bool kAddressSpaceCanBeLimited = true;
#endif

struct SChildRead {
    bool finished = false;   // exited by itself before the deadline
    SSettingsRead read;
};

enum class EChild { kAsIs, kAsNobody, kInLimitedAddressSpace };

// ReadSettingsFile(path) in a child, as it is, as the unprivileged user or with its address
// space limited, its answer sent back through a pipe: "1" or "0", then the port name.
SChildRead ReadInChild(const std::string& path, EChild how = EChild::kAsIs)
{
    int channel[2];
    EXPECT_EQ(::pipe2(channel, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        if (how == EChild::kAsNobody && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(3);
        const rlimit limit{kAddressSpaceLimit, kAddressSpaceLimit};
        if (how == EChild::kInLimitedAddressSpace && kAddressSpaceCanBeLimited &&
            ::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(3);
        const SSettingsRead read = ReadSettingsFile(path);
        const std::string answer = (read.found ? "1" : "0") + read.portName;
        for (std::size_t sent = 0; sent < answer.size();) {
            const ssize_t n = ::write(channel[1], answer.data() + sent, answer.size() - sent);
            if (n <= 0)
                ::_exit(4);
            sent += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + kReadDeadline;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready = {channel[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) == 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        char buffer[65536];
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    SChildRead result;
    result.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !answer.empty();
    if (result.finished) {
        result.read.found = answer[0] == '1';
        result.read.portName = answer.substr(1);
    }
    return result;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// "{huge}" in a case stands for sixteen megabytes of 'X', "{long}" for as many as make a key
// line one byte shorter than the longest line reading keeps; made only when the case runs.
constexpr char kHuge[] = "{huge}";
constexpr char kLong[] = "{long}";

std::string Expand(std::string text)
{
    const std::size_t huge = text.find(kHuge);
    if (huge != std::string::npos)
        text.replace(huge, sizeof kHuge - 1, std::string(16 << 20, 'X'));
    const std::size_t longer = text.find(kLong);
    if (longer != std::string::npos)
        text.replace(longer, sizeof kLong - 1,
                     std::string(kLongestSettingsLine - 1 - (sizeof kSettingsKey - 1), 'X'));
    return text;
}

struct SContentCase {
    const char* name;
    std::string bytes;
    bool found;
    std::string portName;
};

void PrintTo(const SContentCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadSettingsContent : public testing::TestWithParam<SContentCase> {};

TEST_P(BadSettingsContent, EndsInTimeWithTheNameOrTheDefault)
{
    const SContentCase& c = GetParam();
    CScratchFolder folder;
    WriteFile(folder.File(kSettingsFileName), Expand(c.bytes));
    const SChildRead child = ReadInChild(folder.File(kSettingsFileName));
    ASSERT_TRUE(child.finished) << "the read hung or crashed";
    EXPECT_EQ(child.read.found, c.found);
    const std::string portName = Expand(c.portName);
    EXPECT_EQ(child.read.portName.size(), portName.size());
    EXPECT_TRUE(child.read.portName == portName);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadSettingsContent,
    testing::Values(
        // Sixteen megabytes, far beyond any settings file: not read, whatever lines it has.
        SContentCase{"HugeLineWithoutKey", kHuge, false, ""},
        SContentCase{"HugeLineWithKey", std::string("COM_PORT=") + kHuge + "\n", false, ""},
        SContentCase{"KeyThenHugeKeyLine", std::string("COM_PORT=COM2\nCOM_PORT=") + kHuge, false,
                     ""},
        SContentCase{"HugeLineThenKey", std::string(kHuge) + "\nCOM_PORT=COM2", false, ""},
        SContentCase{"HugeKeyLineThenKey", std::string("COM_PORT=") + kHuge + "\nCOM_PORT=COM2",
                     false, ""},
        // Below the bound a long name is read as it stands.
        SContentCase{"KeyLineJustBelowTheBound", std::string("COM_PORT=") + kLong, true, kLong},
        // A zero byte is a byte like any other: it neither ends the line nor the file.
        SContentCase{"NulBeforeKey", std::string("\0COM_PORT=COM3", 14), false, ""},
        SContentCase{"NulInsideName", std::string("COM_PORT=CO\0M3\n", 15), true,
                     std::string("CO\0M3", 5)},
        SContentCase{"NulLineThenKey", std::string("\0\0\0\nCOM_PORT=COM4", 17), true, "COM4"},
        SContentCase{"HighBytesOnly", "\xff\xfe\x80\x81\xc3\xa9\n\xe2\x82\xac", false, ""},
        SContentCase{"HighBytesInName", "COM_PORT=\xc3\xa9\xff\x80\r\n", true, "\xc3\xa9\xff\x80"},
        SContentCase{"ByteOrderMarkBeforeKey",
                     "\xef\xbb\xbf"
                     "COM_PORT=COM5",
                     false, ""},
        SContentCase{"OnlyLineFeeds", std::string(100000, '\n'), false, ""},
        SContentCase{"CarriageReturnsOnly", std::string(100000, '\r'), false, ""}),
    [](const testing::TestParamInfo<SContentCase>& info) { return info.param.name; });

// Where the file should be stands something that is not one: the default path, at once.
TEST(BadSettingsPlace, WhatIsNoReadableFileTakesTheDefault)
{
    CScratchFolder folder;
    const std::string fifo = folder.File("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // A writer that keeps the FIFO open and full: reading it would never end.
    const pid_t writer = ::fork();
    if (writer == 0) {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        const std::string line = "COM_PORT=COM3\n";
        while (fd >= 0 && ::write(fd, line.data(), line.size()) > 0) {
        }
        ::_exit(0);
    }
    const std::string folderPath = folder.File("folder.ini");
    ASSERT_EQ(::mkdir(folderPath.c_str(), 0755), 0);
    const std::string toZero = folder.File("zero.ini");
    ASSERT_EQ(::symlink("/dev/zero", toZero.c_str()), 0);
    const std::string dangling = folder.File("dangling.ini");
    ASSERT_EQ(::symlink(folder.File("nowhere").c_str(), dangling.c_str()), 0);
    // A regular file whose every read fails.
    const std::string failing = folder.File("failing.ini");
    ASSERT_EQ(::symlink("/proc/self/mem", failing.c_str()), 0);
    // A regular file of size 0 that reads on for hundreds of gigabytes.
    const std::string endless = folder.File("endless.ini");
    ASSERT_EQ(::symlink("/proc/self/pagemap", endless.c_str()), 0);

    for (const std::string& path : {fifo, folderPath, toZero, dangling, failing, endless}) {
        const auto started = std::chrono::steady_clock::now();
        const SChildRead child = ReadInChild(path);
        ASSERT_TRUE(child.finished) << path << ": the read hung or crashed";
        EXPECT_FALSE(child.read.found) << path;
        EXPECT_EQ(child.read.portName, "") << path;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << path;
    }
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
}

// Files far larger than the memory the reader may use, made sparse so that they cost no disk:
// no settings file is that large, so they are refused, at once and in bounded memory, wherever
// a key line stands in them.
struct SSparseCase {
    const char* name;
    std::string head;   // written at the start
    std::string tail;   // written at the very end
    bool found;
    std::string portName;
};

void PrintTo(const SSparseCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr off_t kSparseSize = off_t(2) << 30;

class BadSettingsSparse : public testing::TestWithParam<SSparseCase> {};

TEST_P(BadSettingsSparse, IsRefusedInBoundedMemory)
{
    const SSparseCase& c = GetParam();
    CScratchFolder folder;
    const std::string path = folder.File(kSettingsFileName);
    WriteFile(path, c.head);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, kSparseSize), 0);
    ASSERT_EQ(::pwrite(fd, c.tail.data(), c.tail.size(), kSparseSize - off_t(c.tail.size())),
              static_cast<ssize_t>(c.tail.size()));
    ::close(fd);

    const SChildRead child = ReadInChild(path, EChild::kInLimitedAddressSpace);
    ASSERT_TRUE(child.finished) << "the read ran out of memory, hung or crashed";
    EXPECT_EQ(child.read.found, c.found);
    EXPECT_EQ(child.read.portName, c.portName);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadSettingsSparse,
    testing::Values(SSparseCase{"KeyLineThenHole", "COM_PORT=COM3\n", "", false, ""},
                    SSparseCase{"HoleInTheKeyLine", "COM_PORT=COM3", "", false, ""},
                    SSparseCase{"HoleThenKeyLine", "", "\nCOM_PORT=COM2", false, ""}),
    [](const testing::TestParamInfo<SSparseCase>& info) { return info.param.name; });

// Root reads a mode-000 file all the same, so the read is made as an unprivileged user then.
TEST(BadSettingsPlace, UnreadableFileTakesTheDefault)
{
    CScratchFolder folder;
    const std::string path = folder.File(kSettingsFileName);
    WriteFile(path, "COM_PORT=COM3");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);   // nobody may reach the file
    }
    const EChild how = root ? EChild::kAsNobody : EChild::kAsIs;
    const SChildRead child = ReadInChild(path, how);
    ASSERT_TRUE(child.finished) << "the read hung or crashed";
    EXPECT_FALSE(child.read.found);

    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_TRUE(ReadInChild(path, how).read.found) << "readable again, it is read";
}

}   // namespace
