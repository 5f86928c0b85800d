// The settings file through the Windows calls: exact bytes, no sharing while it is open, and a
// save that leaves the previous file whole when it cannot complete. The line rules themselves
// are the shared code's, tested on Linux.

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include "settings/settings_file.h"
#include "tests/windows/current_folder.h"

namespace {

class CSettingsFolderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.Entered()); }

    static std::string Contents(const char* name)
    {
        std::ifstream file(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    static void Put(const char* name, const std::string& text)
    {
        std::ofstream(name, std::ios::binary) << text;
    }

    static std::string FullPath(const char* name)
    {
        char path[MAX_PATH] = {};
        const DWORD length = GetFullPathNameA(name, sizeof path, path, nullptr);
        return std::string(path, length);
    }

    // Holds `name` open without sharing, as another program may.
    static HANDLE HoldExclusively(const char* name)
    {
        return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    CCurrentFolder m_folder{::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

TEST_F(CSettingsFolderTest, SavedNameLoadsBackByteForByte)
{
    const std::pair<const char*, const char*> cases[] = {
        {"COM2", "COM_PORT=COM2"},
        {"", "COM_PORT="},
        {"\\\\.\\COM12", "COM_PORT=\\\\.\\COM12"},
    };
    for (const auto& [port, bytes] : cases) {
        std::string error;
        ASSERT_TRUE(WriteSettingsFile(kSettingsFileName, port, &error)) << error;
        EXPECT_EQ(Contents(kSettingsFileName), bytes);
        const SSettingsRead read = ReadSettingsFile(kSettingsFileName);
        EXPECT_TRUE(read.found) << port;
        EXPECT_EQ(read.portName, port);
    }
}

TEST_F(CSettingsFolderTest, SaveReplacesWhateverTheFileHeld)
{
    Put(kSettingsFileName, "# a longer file than the new one\r\nCOM_PORT=COM7\r\nOTHER=1\r\n");
    std::string error;
    ASSERT_TRUE(WriteSettingsFile(kSettingsFileName, "COM3", &error)) << error;
    EXPECT_EQ(Contents(kSettingsFileName), "COM_PORT=COM3");

    // Nothing is left beside it.
    WIN32_FIND_DATAA found{};
    const HANDLE search = FindFirstFileA("*", &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    int files = 0;
    do {
        files += (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ? 1 : 0;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    EXPECT_EQ(files, 1);
}

TEST_F(CSettingsFolderTest, LoadingReadsLinesAsTheyAre)
{
    Put(kSettingsFileName, "COM_PORT = COM4\r\nCOM_PORT=COM5");
    EXPECT_EQ(ReadSettingsFile(kSettingsFileName).portName, "COM5");
    EXPECT_FALSE(ReadSettingsFile("missing.ini").found);
}

TEST_F(CSettingsFolderTest, FileHeldByAnotherProgramCannotBeLoaded)
{
    Put(kSettingsFileName, "COM_PORT=COM4");
    const HANDLE holder = HoldExclusively(kSettingsFileName);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ReadSettingsFile(kSettingsFileName).found);
    CloseHandle(holder);
    EXPECT_EQ(ReadSettingsFile(kSettingsFileName).portName, "COM4");
}

TEST_F(CSettingsFolderTest, FailedSaveNamesTheFileAndKeepsTheOldOne)
{
    Put(kSettingsFileName, "COM_PORT=COM4");
    const HANDLE holder = HoldExclusively(kSettingsFileName);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    std::string error;
    EXPECT_FALSE(WriteSettingsFile(kSettingsFileName, "COM8", &error));
    CloseHandle(holder);
    EXPECT_NE(error.find("\"firmware_updater.ini\""), std::string::npos) << error;
    EXPECT_EQ(Contents(kSettingsFileName), "COM_PORT=COM4");
}

// A symbolic link (a reparse point) where the settings file belongs: written through only to
// the settings file this process read, otherwise replaced by a file of its own.
TEST_F(CSettingsFolderTest, PlantedSymlinkIsReplacedAndWhatItLeadsToLeftAlone)
{
    const std::string stand_in = "root:x:0:0:root:/root:/bin/sh\n";
    Put("passwd", stand_in);
    Put("shared.ini", "COM_PORT=COM3");
    // Wine 8 answers CreateSymbolicLinkA with success and makes nothing.
    if (!CreateSymbolicLinkA(kSettingsFileName, FullPath("passwd").c_str(), 0) ||
        (GetFileAttributesA(kSettingsFileName) & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ||
        GetFileAttributesA(kSettingsFileName) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "no symbolic links here";
    }
    ReadSettingsFile(kSettingsFileName);   // holds no settings line
    std::string error;
    ASSERT_TRUE(WriteSettingsFile(kSettingsFileName, "COM1", &error)) << error;
    EXPECT_EQ(Contents("passwd"), stand_in);
    EXPECT_EQ(Contents(kSettingsFileName), "COM_PORT=COM1");
    EXPECT_EQ(GetFileAttributesA(kSettingsFileName) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);

    // The user's own shared file, read through the symbolic link: the save keeps it.
    ASSERT_TRUE(DeleteFileA(kSettingsFileName));
    ASSERT_TRUE(CreateSymbolicLinkA(kSettingsFileName, FullPath("shared.ini").c_str(), 0));
    ASSERT_TRUE(ReadSettingsFile(kSettingsFileName).found);
    ASSERT_TRUE(WriteSettingsFile(kSettingsFileName, "COM4", &error)) << error;
    EXPECT_EQ(Contents("shared.ini"), "COM_PORT=COM4");
    EXPECT_NE(GetFileAttributesA(kSettingsFileName) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
}

}   // namespace
