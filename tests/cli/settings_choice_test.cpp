// Which settings file korvel-update reads without --port: the one here, else the per-user one
// that the window started from the desktop launcher keeps, or with --user-settings that one
// alone; and it says which.

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "cli/settings_choice.h"
#include "settings/settings_file.h"
#include "tests/cli/cli_end_to_end_fixture.h"
#include "tests/support/cli_run.h"
#include "tests/support/scratch_folder.h"

namespace {

// XDG_CONFIG_HOME for a test's length.
class CConfigHome {
public:
    // Points the variable at `path` and makes the korvel folder beneath it. The destructor puts
    // back what was there, so a test sees only its own per-user folder and later tests see the old
    // one.
    explicit CConfigHome(const std::string& path)
    {
        // Copied into a string before setenv runs, since the pointer from getenv may no longer be
        // valid once the variable changes.
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            m_old = old;
        // Kept apart from m_old because a variable that is set but empty differs from one that is
        // unset. The first is restored as empty, the second removed.
        m_had = std::getenv("XDG_CONFIG_HOME") != nullptr;
        ::setenv("XDG_CONFIG_HOME", path.c_str(), 1);
        // An ofstream does not create folders, so without this the tests' writes of the per-user
        // file would fail without a word.
        std::filesystem::create_directories(path + "/korvel");
    }
    ~CConfigHome()
    {
        if (m_had)
            ::setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
    }
    // A second copy would restore the variable again at its own end, perhaps in the middle of
    // another test's setting.
    CConfigHome(const CConfigHome&) = delete;
    CConfigHome& operator=(const CConfigHome&) = delete;

private:
    std::string m_old;
    bool m_had = false;
};

// The working directory for a test's length.
class CWorkingDirectory {
public:
    // The old directory is read in the initializer list, before the body moves the process away
    // from it.
    explicit CWorkingDirectory(const std::string& path) : m_old(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    // The tests declare this after their scratch folder, so it is destroyed first and the process
    // has left the folder before that object goes.
    ~CWorkingDirectory() { std::filesystem::current_path(m_old); }
    CWorkingDirectory(const CWorkingDirectory&) = delete;
    CWorkingDirectory& operator=(const CWorkingDirectory&) = delete;

private:
    std::filesystem::path m_old;
};

// Which files exist and whether --user-settings is given, then the file and the sentence expected
// from that.
struct SChoiceCase {
    const char* name;
    bool here;           // firmware_updater.ini in the working directory
    bool perUser;        // the per-user file
    bool userSettings;   // --user-settings
    bool choosesPerUser;
    const char* line;   // with {here} and {user} for the two files in full
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures, where
// it would otherwise dump the struct's raw bytes.
void PrintTo(const SChoiceCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsChoiceTest : public testing::TestWithParam<SChoiceCase> {};

// Fills in the paths known only at run time. With here = /t/work/x and user = /t/config/y,
// "neither {here} nor {user} is there" becomes "neither /t/work/x nor /t/config/y is there". Only
// the first occurrence of each mark is replaced.
std::string Expand(std::string text, const std::string& here, const std::string& user)
{
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{here}", here},
                                      std::pair<std::string, std::string>{"{user}", user}}) {
        const std::size_t at = text.find(mark);
        // Most lines name just one of the files, so a mark that is absent is passed over.
        if (at != std::string::npos)
            text.replace(at, mark.size(), value);
    }
    return text;
}

}   // namespace

TEST_P(SettingsChoiceTest, TakesTheFileAWindowKeepsAndSaysWhich)
{
    const SChoiceCase& c = GetParam();
    CScratchFolder dir;
    std::filesystem::create_directory(dir.File("work"));
    const CConfigHome config(dir.File("config"));
    const CWorkingDirectory work(dir.File("work"));
    const std::string here = dir.File("work/") + kSettingsFileName;
    const std::string user = UserSettingsFile();
    // Fatal on purpose: if the path did not follow the variable set above, the write below would
    // land outside the scratch folder.
    ASSERT_EQ(user, dir.File("config/korvel/") + kSettingsFileName);
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the choice is made.
    if (c.here)
        std::ofstream(kSettingsFileName) << "COM_PORT=COM3";
    if (c.perUser)
        std::ofstream(user) << "COM_PORT=COM4";

    const SSettingsChoice choice = ChooseSettingsFile(c.userSettings, user);
    // The file here is returned by its bare name, relative to the working directory, while the
    // sentence shown to a person gives its full path.
    EXPECT_EQ(choice.file, c.choosesPerUser ? user : std::string(kSettingsFileName));
    EXPECT_EQ(choice.line, Expand(c.line, here, user));
}

// A file is named even when none exists: Neither still yields the one here, and
// UserSettingsMissing yields the per-user path although a file is present here. --user-settings
// never falls back.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsChoiceTest,
    testing::Values(SChoiceCase{"HereOnly", true, false, false, false, "Settings file: {here}"},
                    SChoiceCase{"BothHereWins", true, true, false, false, "Settings file: {here}"},
                    SChoiceCase{"PerUserOnly", false, true, false, true, "Settings file: {user}"},
                    SChoiceCase{"Neither", false, false, false, false,
                                "No settings file: neither {here} nor {user} is there."},
                    SChoiceCase{"UserSettingsOverHere", true, true, true, true,
                                "Settings file: {user}"},
                    SChoiceCase{"UserSettingsMissing", true, false, true, true,
                                "No settings file: {user} is not there."}),
    [](const testing::TestParamInfo<SChoiceCase>& info) { return std::string(info.param.name); });

TEST(SettingsChoice, WithoutAPerUserFileOnlyTheOneHereIsNamed)
{
    CScratchFolder dir;
    const CWorkingDirectory work(dir.Path());
    // Compare the Neither case, whose sentence names two files; with no per-user path passed in,
    // there is only one to name.
    EXPECT_EQ(ChooseSettingsFile(false, "").line,
              "No settings file: " + dir.File(kSettingsFileName) + " is not there.");
}

// The whole program: a press on the port the chosen file names, the other file naming a port
// that does not exist.
struct SPressCase {
    const char* name;
    // Must not be true while hereThere is false: the per-user file would then name the missing
    // port and no file would name the programmer.
    bool hereNamesTheProgrammer;   // else the per-user file does
    bool hereThere;
    bool userSettings;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one from CliEndToEndTest.
class SettingsChoicePressTest : public CliEndToEndTest,
                                public testing::WithParamInterface<SPressCase> {};

TEST_P(SettingsChoicePressTest, RunsOnThePortOfTheChosenFile)
{
    const SPressCase& c = GetParam();
    Serve({});
    std::filesystem::create_directory(m_dir.File("work"));
    const CConfigHome config(m_dir.File("config"));
    const std::string user = UserSettingsFile();
    const std::string here = m_dir.File("work/") + kSettingsFileName;
    const std::string programmer = "COM_PORT=" + Port();
    // The file that should lose names this port, so a wrong choice shows as a failed press and not
    // only as a wrong sentence.
    const std::string nowhere = "COM_PORT=/nonexistent/korvel-port";
    if (c.hereThere)
        std::ofstream(here) << (c.hereNamesTheProgrammer ? programmer : nowhere);
    // Written in every case, so HereFirst really has two files to choose between.
    std::ofstream(user) << (c.hereNamesTheProgrammer ? nowhere : programmer);

    std::vector<std::string> args = {"--yes"};
    if (c.userSettings)
        args.push_back("--user-settings");
    // The folder is handed to the run, so unlike the test above this one leaves its own working
    // directory alone.
    const SCliResult run = RunCli(args, m_dir.File("work"));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_FALSE(run.ErrTextLines().empty());
    EXPECT_EQ(run.ErrTextLines()[0], "Settings file: " + (c.hereNamesTheProgrammer ? here : user));
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsChoicePressTest,
                         testing::Values(SPressCase{"HereFirst", true, true, false},
                                         SPressCase{"PerUserWhenNoneHere", false, false, false},
                                         SPressCase{"UserSettingsOverHere", false, true, true}),
                         [](const testing::TestParamInfo<SPressCase>& info) {
                             return std::string(info.param.name);
                         });
