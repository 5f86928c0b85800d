// The record's file: only a regular file is taken, opened without waiting on anyone; a symbolic
// link is followed only when it and its file are this user's; a write that fails is kept, with the
// system's reason, and nothing is written after it.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include <gtest/gtest.h>

#include "services/report_file.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr uid_t kNobody = 65534;

struct SRefusalCase {
    const char* name;
    // Makes what stands under the name; false when this machine cannot (not root).
    std::function<bool(const CScratchFolder&, const std::string&)> make;
    const char* words;
};

void PrintTo(const SRefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

bool IsRoot()
{
    return ::geteuid() == 0;
}

class ReportFileRefusal : public testing::TestWithParam<SRefusalCase> {
protected:
    CScratchFolder m_dir;
};

TEST_P(ReportFileRefusal, IsRefusedAtOnceInWords)
{
    const SRefusalCase& c = GetParam();
    const std::string path = m_dir.File("report.jsonl");
    if (!c.make(m_dir, path))
        GTEST_SKIP() << "only root can give a file or a symbolic link to another user";
    CReportFile report;
    std::string why;
    EXPECT_FALSE(report.Open(path, &why));
    EXPECT_EQ(why, c.words);
    EXPECT_FALSE(report.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    WhatStandsUnderTheName, ReportFileRefusal,
    testing::Values(
        // Opened for writing, a FIFO nobody reads would hold the open for ever.
        SRefusalCase{"Fifo",
                     [](const CScratchFolder&, const std::string& path) {
                         return ::mkfifo(path.c_str(), 0600) == 0;
                     },
                     "is a FIFO (a named pipe), not a regular file"},
        SRefusalCase{"SymlinkToAFifo",
                     [](const CScratchFolder& dir, const std::string& path) {
                         return ::mkfifo(dir.File("fifo").c_str(), 0600) == 0 &&
                                ::symlink("fifo", path.c_str()) == 0;
                     },
                     "is a FIFO (a named pipe), not a regular file"},
        SRefusalCase{"Folder",
                     [](const CScratchFolder&, const std::string& path) {
                         return ::mkdir(path.c_str(), 0700) == 0;
                     },
                     "is a directory, not a regular file"},
        // A full disk that does not say so: every write "succeeds" into nowhere or fails.
        SRefusalCase{"SymlinkToADevice",
                     [](const CScratchFolder&, const std::string& path) {
                         return ::symlink("/dev/full", path.c_str()) == 0;
                     },
                     "is a device, not a regular file"},
        // Planted by another user where root will write its record.
        SRefusalCase{"SymlinkAnotherUserOwns",
                     [](const CScratchFolder& dir, const std::string& path) {
                         dir.Write("victim", "root's own\n");
                         return IsRoot() && ::symlink("victim", path.c_str()) == 0 &&
                                ::lchown(path.c_str(), kNobody, kNobody) == 0;
                     },
                     "is a symbolic link that another user owns: it is not followed"},
        SRefusalCase{"SymlinkToAnotherUsersFile",
                     [](const CScratchFolder& dir, const std::string& path) {
                         dir.Write("victim", "private\n");
                         return IsRoot() &&
                                ::chown(dir.File("victim").c_str(), kNobody, kNobody) == 0 &&
                                ::symlink("victim", path.c_str()) == 0;
                     },
                     "is a symbolic link to a file of another user: it is not followed"}),
    [](const testing::TestParamInfo<SRefusalCase>& info) { return std::string(info.param.name); });

TEST(ReportFile, AppendsThroughASymlinkOfTheUsersOwnToTheUsersOwnFile)
{
    CScratchFolder dir;
    dir.Write("day.jsonl", "{\"earlier\":1}\n");
    ASSERT_EQ(::symlink("day.jsonl", dir.File("report.jsonl").c_str()), 0);
    CReportFile report;
    std::string why;
    ASSERT_TRUE(report.Open(dir.File("report.jsonl"), &why)) << why;
    report.Write("{\"kind\":\"status\"}\n");
    EXPECT_EQ(report.Failure(), "");
    EXPECT_EQ(dir.Read("day.jsonl"), "{\"earlier\":1}\n{\"kind\":\"status\"}\n");
}

// A disk that fills up in the middle of a record, shown by a file size limit (EFBIG, as ENOSPC
// would be): the reason is kept and no later line is written after the hole.
TEST(ReportFile, AFailedWriteIsKeptWithItsReasonAndEndsTheWriting)
{
    CScratchFolder dir;
    constexpr rlim_t kLimit = 4096;
    dir.Write("report.jsonl", std::string(kLimit - 10, 'x'));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // In a child of its own, so that the limit and the ignored signal stay there.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{kLimit, kLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        CReportFile report;
        std::string why;
        if (!report.Open(dir.File("report.jsonl"), &why))
            ::_exit(10);
        report.Write("short\n");   // fits
        if (!report.Failure().empty())
            ::_exit(11);
        report.Write(std::string(20, 'y') + "\n");   // partly, then EFBIG
        if (report.Failure() != "File too large")
            ::_exit(12);
        report.Write("z\n");   // would fit nowhere, and is not tried
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string written = dir.Read("report.jsonl");
    EXPECT_EQ(written.size(), kLimit);
    EXPECT_EQ(written.find('z'), std::string::npos);
}

}   // namespace
