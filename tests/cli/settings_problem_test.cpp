// Why a settings file that is there could not be used: korvel-update says it on stderr before
// it falls back to COM1, so the user learns what to mend instead of only that it defaulted.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "settings/settings_file.h"
#include "tests/support/cli_run.h"
#include "tests/support/scratch_folder.h"

namespace {

// One row of the table at the end. `make` is a plain function pointer, so the lambdas given for it
// may capture nothing; it gets a path in a new scratch folder, where no file is yet. `problem` and
// `unread` are set apart: a directory is a problem, yet it does not hold back a save.
struct SSettingsProblemCase {
    const char* name;
    void (*make)(const std::string& path);
    bool locked;           // another open file of it holds the lock
    const char* problem;   // after the file's name; "" for none
    bool unread = false;   // there, but not read: a save must not replace it unasked
};

class SettingsProblemTest : public testing::TestWithParam<SSettingsProblemCase> {};

void Write(const std::string& path, const char* text)
{
    std::ofstream(path) << text;
}

}   // namespace

TEST_P(SettingsProblemTest, SaysWhyTheFileWasNotUsed)
{
    const SSettingsProblemCase& c = GetParam();
    CScratchFolder dir;
    const std::string path = dir.File(kSettingsFileName);
    c.make(path);
    // Without O_NONBLOCK the Fifo case would wait here for a writer that does not come. The
    // Missing case gets -1, which the close below skips.
    const int holder = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (c.locked) {
        // A flock belongs to the open file, not to the process, so it also shuts out a second open
        // made in this same process. It holds until `holder` is closed, which is why the close
        // comes after the read.
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    }
    const SSettingsRead read = ReadSettingsFile(path);
    if (holder >= 0)
        ::close(holder);
    EXPECT_EQ(read.problem, *c.problem ? path + " " + c.problem : "");
    EXPECT_FALSE(*c.problem && read.found);
    EXPECT_EQ(read.unread, c.unread);
    EXPECT_EQ(SaveReplacesSettings(read, false), !c.unread);
    EXPECT_TRUE(SaveReplacesSettings(read, true)) << "a port the user chose is always kept";
}

// A proc file gives its size as 0, so EndlessProcFile can be caught only by counting while
// reading, not by asking for the size first.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsProblemTest,
    testing::Values(
        SSettingsProblemCase{"Missing", [](const std::string&) {}, false, ""},
        SSettingsProblemCase{"Usable", [](const std::string& p) { Write(p, "COM_PORT=COM3"); },
                             false, ""},
        SSettingsProblemCase{"Directory", [](const std::string& p) { ::mkdir(p.c_str(), 0755); },
                             false, "is a directory, not a settings file."},
        SSettingsProblemCase{"Fifo", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, false,
                             "is a FIFO (a named pipe), not a settings file.", true},
        SSettingsProblemCase{"Device",
                             [](const std::string& p) { ::symlink("/dev/null", p.c_str()); }, false,
                             "is a device, not a settings file.", true},
        SSettingsProblemCase{
            "TooLarge",
            [](const std::string& p) {
                // 14 bytes over the limit, with a good port line first: reading up to the limit
                // and using what was found there would fail this case.
                std::ofstream(p) << "COM_PORT=COM3\n" << std::string(kLargestSettingsFile, '#');
            },
            false, "is larger than any settings file (more than 1 MiB): it was not read.", true},
        SSettingsProblemCase{"JustSmallEnough",
                             [](const std::string& p) {
                                 // The newline and the key line are 1 + 13 = 14 bytes, so the file
                                 // is exactly kLargestSettingsFile long: the limit itself is still
                                 // allowed.
                                 std::ofstream(p) << std::string(kLargestSettingsFile - 14, '#')
                                                  << "\nCOM_PORT=COM3";
                             },
                             false, ""},
        SSettingsProblemCase{
            "EndlessProcFile",
            [](const std::string& p) { ::symlink("/proc/self/pagemap", p.c_str()); }, false,
            "is larger than any settings file (more than 1 MiB): it was not read.", true},
        SSettingsProblemCase{"NoKeyLine", [](const std::string& p) { Write(p, "com_port=COM3\n"); },
                             false, "holds no COM_PORT= line."},
        SSettingsProblemCase{"Locked", [](const std::string& p) { Write(p, "COM_PORT=COM3"); },
                             true, "is locked by another program.", true}),
    [](const testing::TestParamInfo<SSettingsProblemCase>& info) {
        // Becomes part of the test's name, so each `name` has to be unique and made of letters,
        // digits or underscores.
        return std::string(info.param.name);
    });
