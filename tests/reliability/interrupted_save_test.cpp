// A save killed at any moment, as a crash or a power cut would end it: a child saves two port
// names in turn, as fast as it can, and is sent SIGKILL after a random while, many times over.
// Each time the settings file must hold one of the two saves whole: never nothing, never a mix.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "settings/settings_file.h"
#include "tests/support/cli_run.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr int kKills = 300;

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(InterruptedSave, LeavesTheOldFileOrTheNewOneWhole)
{
    CScratchFolder folder;
    const std::string path = folder.File(kSettingsFileName);
    // Names of different lengths, so that a file cut short or pieced together shows.
    const std::string names[] = {std::string(3000, 'A'),
                                 "/dev/serial/by-id/usb-KORVEL-" + std::string(40, 'B')};
    std::string error;
    ASSERT_TRUE(WriteSettingsFile(path, "COM1", &error)) << error;
    const std::string whole[] = {kSettingsKey + names[0], kSettingsKey + names[1],
                                 std::string(kSettingsKey) + "COM1"};

    // How long one save takes here, so the kills fall all over it and its neighbours.
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(WriteSettingsFile(path, names[i % 2], &error)) << error;
    const auto saveTime = (std::chrono::steady_clock::now() - started) / 20;
    const auto longestWait = std::chrono::duration_cast<std::chrono::microseconds>(saveTime * 4) +
                             std::chrono::microseconds(200);

    // A save cut off between writing its new text and putting it in place leaves the text
    // beside the file (until the next save clears it away): count how many kills fell right in
    // the moment that matters.
    int cutMidSave = 0;
    const auto leftBeside = [&] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            count += entry.path().filename() != kSettingsFileName ? 1 : 0;
        return count;
    };

    std::mt19937 random(20261222);
    std::uniform_int_distribution<std::int64_t> wait(0, longestWait.count());
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t saver = ::fork();
        ASSERT_GE(saver, 0);
        if (saver == 0) {
            for (unsigned n = 0;; ++n)
                WriteSettingsFile(path, names[n % 2], nullptr);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(wait(random)));
        ::kill(saver, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(saver, &status, 0), saver);
        ASSERT_TRUE(WIFSIGNALED(status));

        const std::string bytes = FileBytes(path);
        const bool isWhole = bytes == whole[0] || bytes == whole[1] || bytes == whole[2];
        ASSERT_TRUE(isWhole) << "after kill " << kill << " the file holds " << bytes.size()
                             << " bytes: \"" << bytes.substr(0, 40) << "...\"";
        const SSettingsRead read = ReadSettingsFile(path);
        ASSERT_TRUE(read.found);
        ASSERT_EQ(read.portName, bytes.substr(std::string(kSettingsKey).size()));
        cutMidSave += leftBeside() > 0 ? 1 : 0;
    }
    std::printf("%d kills, %d of them in the middle of a save (one save takes %lld us)\n", kKills,
                cutMidSave,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::microseconds>(saveTime).count()));
    EXPECT_GT(cutMidSave, 0) << "no kill fell inside a save: the test proved nothing";
}

}   // namespace
