// Settings files no user meant to write, and things that are no settings file at all: each is
// read in a child process with a deadline, so a hang or a crash shows as such instead of
// stopping the suite. What is not a readable file, or holds no key line, takes the default path
// (found = false); a key line, however odd its bytes, gives its name.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "shell/settings_file.h"
#include "tests/support/cli_run.h"

namespace {

constexpr auto kReadDeadline = std::chrono::seconds(10);
constexpr uid_t kNobody = 65534;

struct SChildRead {
    bool finished = false;   // exited by itself before the deadline
    SSettingsRead read;
};

// ReadSettingsFile(path) in a child, optionally as the unprivileged user, its answer sent back
// through a pipe: "1" or "0", then the port name.
SChildRead ReadInChild(const std::string& path, bool asNobody = false)
{
    int channel[2];
    EXPECT_EQ(::pipe2(channel, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        if (asNobody && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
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

// "{huge}" in a case stands for sixteen megabytes of 'X', made only when the case runs.
constexpr char kHuge[] = "{huge}";

std::string Expand(std::string text)
{
    const std::size_t at = text.find(kHuge);
    if (at != std::string::npos)
        text.replace(at, sizeof kHuge - 1, std::string(16 << 20, 'X'));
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
    CTempDir folder;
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
        // Sixteen megabytes on one line, with no key and then with one.
        SContentCase{"HugeLineWithoutKey", kHuge, false, ""},
        SContentCase{"HugeLineWithKey", std::string("COM_PORT=") + kHuge + "\n", true, kHuge},
        SContentCase{"HugeLineThenKey", std::string(kHuge) + "\nCOM_PORT=COM2", true, "COM2"},
        // A zero byte is a byte like any other: it neither ends the line nor the file.
        SContentCase{"NulBeforeKey", std::string("\0COM_PORT=COM3", 14), false, ""},
        SContentCase{"NulInsideName", std::string("COM_PORT=CO\0M3\n", 15), true,
                     std::string("CO\0M3", 5)},
        SContentCase{"NulLineThenKey", std::string("\0\0\0\nCOM_PORT=COM4", 17), true, "COM4"},
        SContentCase{"HighBytesOnly", "\xff\xfe\x80\x81\xc3\xa9\n\xe2\x82\xac", false, ""},
        SContentCase{"HighBytesInName", "COM_PORT=\xc3\xa9\xff\x80\r\n", true, "\xc3\xa9\xff\x80"},
        SContentCase{"ByteOrderMarkBeforeKey", "\xef\xbb\xbf" "COM_PORT=COM5", false, ""},
        SContentCase{"OnlyLineFeeds", std::string(100000, '\n'), false, ""},
        SContentCase{"CarriageReturnsOnly", std::string(100000, '\r'), false, ""}),
    [](const testing::TestParamInfo<SContentCase>& info) { return info.param.name; });

// Where the file should be stands something that is not one: the default path, at once.
TEST(BadSettingsPlace, WhatIsNoReadableFileTakesTheDefault)
{
    CTempDir folder;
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

    for (const std::string& path : {fifo, folderPath, toZero, dangling, failing}) {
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

// Root reads a mode-000 file all the same, so the read is made as an unprivileged user then.
TEST(BadSettingsPlace, UnreadableFileTakesTheDefault)
{
    CTempDir folder;
    const std::string path = folder.File(kSettingsFileName);
    WriteFile(path, "COM_PORT=COM3");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);   // nobody may reach the file
    }
    const SChildRead child = ReadInChild(path, root);
    ASSERT_TRUE(child.finished) << "the read hung or crashed";
    EXPECT_FALSE(child.read.found);

    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_TRUE(ReadInChild(path, root).read.found) << "readable again, it is read";
}

} // namespace
