// The settings file: what loading makes of a file's bytes, what saving writes, and that a save
// that fails leaves the previous file whole.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "settings/settings_file.h"
#include "tests/support/scratch_folder.h"

namespace {

// One row pairs the bytes of a settings file with what ReadSettingsFile must return for them.
struct SLoadCase {
    const char* name;
    const char* contents;   // nullptr: no file at all
    // This tells whether a line with the key was read, not whether a file exists: the "Empty" row
    // has a file and is still false, and "KeyAlone" is true with an empty port name.
    bool found;
    std::string portName;
};

// Names the case in failure reports instead of dumping its bytes.
void PrintTo(const SLoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsLoad : public testing::TestWithParam<SLoadCase> {};

TEST_P(SettingsLoad, FileContentsGivePortName)
{
    const SLoadCase& c = GetParam();
    CWorkingFolder folder;
    // A null pointer and an empty string differ here: the first leaves the folder without a file,
    // the second writes one of no bytes.
    if (c.contents != nullptr) {
        folder.Write(kSettingsFileName, c.contents);
    }
    const SSettingsRead read = ReadSettingsFile(kSettingsFileName);
    EXPECT_EQ(read.found, c.found);
    EXPECT_EQ(read.portName, c.portName);
}

// The rows pin down the parsing. White space at a line's ends goes, and then the key must come
// first, in capitals. Spaces go everywhere, so "CO M 8" gives "COM8", but a tab inside the line
// stays. Each further copy of the key in the line is dropped as well: "COM_PORT=COM_PORT=COM6"
// gives "COM6", and "COM_PORT=COM7COM_PORT=" gives "COM7". Of several matching lines the last one
// counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLoad,
    testing::Values(SLoadCase{"NoFile", nullptr, false, ""}, SLoadCase{"Empty", "", false, ""},
                    SLoadCase{"OtherKeysOnly", "BAUD=19200\nPORT=COM2\n", false, ""},
                    SLoadCase{"Plain", "COM_PORT=COM3", true, "COM3"},
                    SLoadCase{"SpacesRoundEqualsAndCrLf", "COM_PORT = COM4\r\n", true, "COM4"},
                    SLoadCase{"LowerCaseKey", "com_port=COM4", false, ""},
                    SLoadCase{"LetterAndSpaceBeforeKey", "x COM_PORT=COM4", false, ""},
                    SLoadCase{"LastMatchWins", "COM_PORT=COM3\nCOM_PORT=COM5\n", true, "COM5"},
                    SLoadCase{"KeyAlone", "COM_PORT=", true, ""},
                    SLoadCase{"KeyTwiceThenName", "COM_PORT=COM_PORT=COM6", true, "COM6"},
                    SLoadCase{"KeyAfterName", "COM_PORT=COM7COM_PORT=", true, "COM7"},
                    SLoadCase{"TabInsideStays", "COM_PORT=\tCOM7", true, "\tCOM7"},
                    SLoadCase{"SpacesInsideGo", "  COM_PORT=CO M 8  \n\n", true, "COM8"},
                    SLoadCase{"WhiteSpaceAtEnds", "\t\v\fCOM_PORT=COM9\t\r\n", true, "COM9"},
                    SLoadCase{"OtherLinesAround", "[serial]\nCOM_PORT=COM2\nnotes\n", true, "COM2"},
                    SLoadCase{"DevicePath", "COM_PORT=/dev/ttyUSB0", true, "/dev/ttyUSB0"},
                    SLoadCase{"BytesBeyondAscii", "COM_PORT=COM\xe9", true, "COM\xe9"}),
    [](const testing::TestParamInfo<SLoadCase>& info) { return info.param.name; });

TEST(SettingsLoadFile, LineLongerThanTheReadBufferIsOneLine)
{
    CWorkingFolder folder;
    const std::string name(5000, 'A');
    // The key's line is 9 + 5000 characters long. If a filled buffer were taken for a whole line,
    // the name would come back cut short or the rest would be read as a line without the key.
    folder.Write(kSettingsFileName, "x=1\nCOM_PORT=" + name + "\n");
    const SSettingsRead read = ReadSettingsFile(kSettingsFileName);
    EXPECT_TRUE(read.found);
    EXPECT_EQ(read.portName, name);
}

TEST(SettingsLoadFile, WhatIsNoRegularFileOrIsHeldCountsAsMissing)
{
    CWorkingFolder folder;
    ASSERT_EQ(::mkdir(folder.File("folder.ini").c_str(), 0755), 0);
    EXPECT_FALSE(ReadSettingsFile("folder.ini").found);

    // A FIFO with no writer would block a plain open for ever.
    ASSERT_EQ(::mkfifo(folder.File("fifo.ini").c_str(), 0644), 0);
    EXPECT_FALSE(ReadSettingsFile("fifo.ini").found);

    folder.Write(kSettingsFileName, "COM_PORT=COM3");
    // A flock lock belongs to the open file description, not to the process. The descriptor that
    // ReadSettingsFile opens for itself therefore conflicts with this one, although both are in
    // the same process.
    const int holder = ::open(kSettingsFileName, O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    EXPECT_FALSE(ReadSettingsFile(kSettingsFileName).found);
    ::close(holder);
    // Closing the only descriptor of that description dropped the lock, so the unchanged file now
    // loads. This shows that the lock alone made the read above fail.
    EXPECT_TRUE(ReadSettingsFile(kSettingsFileName).found);
}

TEST(SettingsLoadFile, NameIsResolvedInTheWorkingDirectoryOfEachCall)
{
    CWorkingFolder first;
    first.Write(kSettingsFileName, "COM_PORT=COM5");
    EXPECT_EQ(ReadSettingsFile(kSettingsFileName).portName, "COM5");
    {
        // From here the same relative name means a file in another folder. A path remembered from
        // the first read would still find COM5, or would send the save below into the first
        // folder.
        CWorkingFolder second;
        EXPECT_FALSE(ReadSettingsFile(kSettingsFileName).found);
        std::string error;
        ASSERT_TRUE(WriteSettingsFile(kSettingsFileName, "COM6", &error)) << error;
        EXPECT_EQ(second.Read(kSettingsFileName), "COM_PORT=COM6");
    }
    EXPECT_EQ(first.Read(kSettingsFileName), "COM_PORT=COM5");
}

TEST(SettingsSave, WritesExactlyKeyAndNameAndLoadsBack)
{
    const struct {
        std::string portName;
        std::string bytes;
    } cases[] = {
        {"COM2", "COM_PORT=COM2"},
        {"COM3", "COM_PORT=COM3"},
        {"", "COM_PORT="},
        {"/dev/serial/by-id/usb-x", "COM_PORT=/dev/serial/by-id/usb-x"},
    };
    for (const auto& c : cases) {
        CWorkingFolder folder;
        // The old text is longer than any plain port's new text and has lines around the key.
        // Bytes left over from it, or lines carried across, would show in the exact comparison
        // below.
        folder.Write(kSettingsFileName, "# old notes\nCOM_PORT=COM9\r\nmore\n");
        std::string error;
        ASSERT_TRUE(WriteSettingsFile(kSettingsFileName, c.portName, &error)) << error;
        EXPECT_EQ(folder.Read(kSettingsFileName), c.bytes);
        // The settings file must be the sole entry: a successful save leaves none of its ".new-"
        // files behind.
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{kSettingsFileName});
        const SSettingsRead read = ReadSettingsFile(kSettingsFileName);
        EXPECT_TRUE(read.found) << c.portName;
        EXPECT_EQ(read.portName, c.portName);
    }
}

TEST(SettingsSave, ClearsAwayWhatAKilledSaveLeftBehind)
{
    CWorkingFolder folder;
    // A child that exits at once supplies a process number that no longer runs. The wait below is
    // needed for that: until it is reaped, the child remains as a zombie and its number still
    // counts as existing.
    const pid_t gone = ::fork();
    if (gone == 0) {
        ::_exit(0);
    }
    ::waitpid(gone, nullptr, 0);
    // The file name carries the number of the process that was saving, which is how a later save
    // can tell an abandoned file from one still in use.
    const std::string abandoned =
        std::string(kSettingsFileName) + ".new-" + std::to_string(gone) + "-0";
    // A save of a live process (the parent of this test, say) is still under way: left alone.
    const std::string running =
        std::string(kSettingsFileName) + ".new-" + std::to_string(::getppid()) + "-0";
    folder.Write(abandoned, "COM_PORT=COM");
    folder.Write(running, "COM_PORT=CO");
    std::string error;
    ASSERT_TRUE(WriteSettingsFile(kSettingsFileName, "COM4", &error)) << error;
    auto entries = folder.Entries();
    std::sort(entries.begin(), entries.end());
    // The settings file's name is the beginning of the other one, so it sorts first. The abandoned
    // file is gone and the live process's file remains.
    EXPECT_EQ(entries, (std::vector<std::string>{kSettingsFileName, running}));
}

TEST(SettingsSave, WritesThroughASymlinkToTheSettingsFileItReadKeepingItsMode)
{
    CWorkingFolder folder;
    folder.Write("real.ini", "COM_PORT=COM1");
    // A mode narrower than the usual one, so that a file made anew with default permissions would
    // be noticed below.
    ASSERT_EQ(::chmod(folder.File("real.ini").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("real.ini", folder.File(kSettingsFileName).c_str()), 0);
    // The read is a condition of what follows, not only a check: a save follows the symbolic link
    // only to a settings file that was read before. The row "ToASettingsFileThatWasNotRead" below
    // shows the link being replaced without it.
    ASSERT_TRUE(ReadSettingsFile(kSettingsFileName).found);

    std::string error;
    ASSERT_TRUE(WriteSettingsFile(kSettingsFileName, "COM4", &error)) << error;

    struct stat info {};
    // lstat looks at the link itself, while stat further down follows it to the file. Both are
    // needed to see that the link survived and that its target kept its mode.
    ASSERT_EQ(::lstat(kSettingsFileName, &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::stat("real.ini", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(folder.Read("real.ini"), "COM_PORT=COM4");

    // What the save wrote is the shared settings file now: a second save goes through as well.
    ASSERT_TRUE(WriteSettingsFile(kSettingsFileName, "COM5", &error)) << error;
    ASSERT_EQ(::lstat(kSettingsFileName, &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(folder.Read("real.ini"), "COM_PORT=COM5");
}

// A symbolic link planted where the settings file belongs, to make a save overwrite something else.
struct SPlantedSymlink {
    const char* name;
    // The test compares this with "folder", "fifo" and "nowhere" to decide what to create and what
    // to expect, so a row's name for those cannot be changed alone.
    const char* target;     // what the symbolic link points at, in the scratch folder
    const char* contents;   // the target's bytes when it is a regular file; nullptr: none
    bool readFirst;         // the window read the settings before the save
    bool swapAfterRead;     // the symbolic link is pointed at "other.ini" between the read and the
                            // save
};

void PrintTo(const SPlantedSymlink& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsPlantedSymlink : public testing::TestWithParam<SPlantedSymlink> {};

// Each row builds the link and its target, optionally reads and swaps, then saves. The save must
// succeed in every row, with a regular file of its own in the link's place and the old target
// untouched.
TEST_P(SettingsPlantedSymlink, IsReplacedAndWhatItPointsAtLeftAlone)
{
    const SPlantedSymlink& c = GetParam();
    CWorkingFolder folder;
    const std::string target = folder.File(c.target);
    if (c.contents != nullptr) {
        folder.Write(c.target, c.contents);
        // Group and others get no read permission here, which lets the mode check after the save
        // tell a fresh file from one that copied the target's mode.
        ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    } else if (std::string(c.target) == "folder") {
        ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
    } else if (std::string(c.target) == "fifo") {
        ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
    }
    folder.Write("other.ini", "COM_PORT=COM2");
    ASSERT_EQ(::symlink(target.c_str(), folder.File(kSettingsFileName).c_str()), 0);
    if (c.readFirst) {
        // The result is not looked at, since for some rows the read finds nothing. The call is
        // made for its effect on the save that follows.
        ReadSettingsFile(kSettingsFileName);
    }
    if (c.swapAfterRead) {
        // The new target is a proper settings file too, so its contents cannot give the swap away.
        // What differs is that it is not the file that was read.
        ASSERT_EQ(::unlink(kSettingsFileName), 0);
        ASSERT_EQ(::symlink(folder.File("other.ini").c_str(), kSettingsFileName), 0);
    }

    std::string error;
    ASSERT_TRUE(WriteSettingsFile(kSettingsFileName, "COM1", &error)) << error;

    struct stat info {};
    ASSERT_EQ(::lstat(kSettingsFileName, &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // 0044 is the read permission of group and others. A mode of 0600 has neither bit, so a copied
    // mode would give 0 here.
    EXPECT_NE(info.st_mode & 0044, 0u)
        << "no mode taken over from what the symbolic link pointed at";
    EXPECT_EQ(folder.Read(kSettingsFileName), "COM_PORT=COM1");
    EXPECT_EQ(folder.Read("other.ini"), "COM_PORT=COM2");
    if (c.contents != nullptr) {
        EXPECT_EQ(folder.Read(c.target), c.contents);
    }
    const bool dangling = std::string(c.target) == "nowhere";
    // For the dangling link the check is reversed: "nowhere" must still not exist, because writing
    // through the link would have created it.
    EXPECT_EQ(::lstat(target.c_str(), &info) == 0, !dangling)
        << "what the symbolic link pointed at is kept";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsPlantedSymlink,
    testing::Values(
        // A stand-in for a system file: a regular file, but no settings file.
        SPlantedSymlink{"ToAFileWithoutASettingsLine", "passwd", "root:x:0:0:root:/root:/bin/sh\n",
                        true, false},
        SPlantedSymlink{"ToASettingsFileThatWasNotRead", "shared.ini", "COM_PORT=COM3", false,
                        false},
        SPlantedSymlink{"SwappedAfterTheRead", "shared.ini", "COM_PORT=COM3", true, true},
        SPlantedSymlink{"ToAFolder", "folder", nullptr, true, false},
        SPlantedSymlink{"ToAFifo", "fifo", nullptr, true, false},
        SPlantedSymlink{"Dangling", "nowhere", nullptr, true, false}),
    [](const testing::TestParamInfo<SPlantedSymlink>& info) { return info.param.name; });

// The file-size limit makes the write of the new text fail half-way, even for root.
TEST(SettingsSave, FailedWriteLeavesTheOldFileWholeAndNamesIt)
{
    CWorkingFolder folder;
    folder.Write(kSettingsFileName, "COM_PORT=COM3");
    // By default this signal ends the process when a write passes the size limit. Ignored, it lets
    // the write fail with EFBIG, which the save can report.
    const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit tight = previous;
    // The new text, "COM_PORT=/dev/ttyUSB0", has 21 bytes, so only its first 5 fit. Only the soft
    // limit is lowered: the hard one stays, and the old value can be restored without special
    // rights.
    tight.rlim_cur = 5;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);

    std::string error;
    // The limit holds for the whole process, the test's own output to a file included, so the
    // result is kept and checked only after the limit and the handler are put back.
    const bool saved = WriteSettingsFile(kSettingsFileName, "/dev/ttyUSB0", &error);

    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(saved);
    EXPECT_NE(error.find(kSettingsFileName), std::string::npos) << error;
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    // The old text has to survive to the byte, which writing over the file in place could not give
    // once the write failed.
    EXPECT_EQ(folder.Read(kSettingsFileName), "COM_PORT=COM3");
    // The half-written new file must be removed by the failing save itself, not left for a later
    // one.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{kSettingsFileName});
}

TEST(SettingsSave, MissingFolderIsReportedWithTheSystemsReason)
{
    std::string error;
    // The folder itself is missing, so no file can be created in it. The message must give the
    // full path as passed in and the system's reason.
    EXPECT_FALSE(WriteSettingsFile("/nonexistent/folder/firmware_updater.ini", "COM1", &error));
    EXPECT_NE(error.find("/nonexistent/folder/firmware_updater.ini"), std::string::npos);
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

}   // namespace
