// A save that someone tries to steer into another folder while it runs, and a save by root of a
// file that belongs to a user: the save writes in the folder it checked, and the new file is
// the user's as the old one was.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "settings/settings_file.h"
#include "tests/support/cli_run.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr int kSaves = 400;
constexpr uid_t kNobody = 65534;

std::string Contents(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

ino_t InodeOf(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::vector<std::string> EntriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

}   // namespace

// The symbolic link leads to the user's settings file in folder "a", which the run has read;
// another process swaps "a" with folder "b", which holds a stand-in for a system file, as fast as
// it can. Each save writes through the symbolic link into the folder it opened and checked, or
// replaces the symbolic link itself: the stand-in is never replaced, nor is a temporary file left
// beside it.
TEST(SettingsSaveRace, FolderSwappedDuringTheSaveNeverReceivesIt)
{
    CScratchFolder base;
    const std::string a = base.File("a"), b = base.File("b");
    ASSERT_EQ(::mkdir(a.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(b.c_str(), 0755), 0);
    std::ofstream(a + "/" + kSettingsFileName) << "COM_PORT=COM3";
    std::ofstream(b + "/" + kSettingsFileName) << "stand-in for a system file\n";
    const ino_t standInFolder = InodeOf(b);
    const ino_t standIn = InodeOf(b + "/" + kSettingsFileName);
    const std::string symlinkPath = base.File(kSettingsFileName);

    std::atomic<bool> done{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        while (!done.load()) {
            if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
                ++swaps;
        }
    });
    int throughTheSymlink = 0;
    for (int save = 0; save < kSaves; ++save) {
        // The symbolic link as the user made it, and the file it leads to read, whenever a save has
        // replaced it or the read met the stand-in.
        struct stat info {};
        if (::lstat(symlinkPath.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            ::unlink(symlinkPath.c_str());
            ASSERT_EQ(::symlink((a + "/" + kSettingsFileName).c_str(), symlinkPath.c_str()), 0);
        }
        ReadSettingsFile(symlinkPath);
        std::string error;
        EXPECT_TRUE(WriteSettingsFile(symlinkPath, "COM4", &error)) << error;
        throughTheSymlink +=
            ::lstat(symlinkPath.c_str(), &info) == 0 && S_ISLNK(info.st_mode) ? 1 : 0;
    }
    done = true;
    swapper.join();
    ASSERT_GT(swaps.load(), 0) << "the folders were swapped";
    EXPECT_GT(throughTheSymlink, 0) << "some saves wrote through the symbolic link";

    const std::string standInPath = (InodeOf(a) == standInFolder ? a : b);
    EXPECT_EQ(InodeOf(standInPath + "/" + kSettingsFileName), standIn) << "the stand-in is kept";
    EXPECT_EQ(Contents(standInPath + "/" + kSettingsFileName), "stand-in for a system file\n");
    EXPECT_EQ(EntriesOf(standInPath), std::vector<std::string>{kSettingsFileName});
    const std::string userPath = standInPath == a ? b : a;
    EXPECT_EQ(Contents(userPath + "/" + kSettingsFileName), "COM_PORT=COM4");
}

// Root replaces a user's file (the window run with sudo, from the user's folder): the new file
// keeps the old one's owner, group and mode, so the user can still read and change it.
TEST(SettingsSaveOwner, RootSaveKeepsTheOwnerGroupAndModeOfTheFileItReplaces)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    CScratchFolder folder;
    const std::string path = folder.File(kSettingsFileName);
    std::ofstream(path) << "COM_PORT=COM3";
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);

    std::string error;
    ASSERT_TRUE(WriteSettingsFile(path, "COM5", &error)) << error;
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kNobody);
    EXPECT_EQ(info.st_gid, kNobody);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(Contents(path), "COM_PORT=COM5");

    // A new file is root's own: there was no owner to keep.
    const std::string fresh = folder.File("fresh.ini");
    ASSERT_TRUE(WriteSettingsFile(fresh, "COM6", &error)) << error;
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
}
