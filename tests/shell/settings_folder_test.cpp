// Where the window keeps its settings when the desktop launcher starts it: the per-user
// configuration folder, whatever the working directory the launcher gave.
#include <QDir>
#include <cstdlib>

#include <gtest/gtest.h>

#include "settings/settings_file.h"
#include "shell/qt/settings_folder.h"
#include "shell_test_support.h"
#include "tests/support/scratch_folder.h"

namespace {

// Sets or clears one environment variable for a test's length.
class CScopedEnv {
public:
    CScopedEnv(const char* name, const std::string* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        m_had = std::getenv(name) != nullptr;
        if (value != nullptr)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~CScopedEnv()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

struct SFolderCase {
    const char* name;
    const char* configHome;   // under the scratch folder; nullptr: XDG_CONFIG_HOME unset
    const char* expected;     // where the settings file then lives, under the scratch folder
};

void PrintTo(const SFolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class UserSettingsStart : public testing::TestWithParam<SFolderCase> {};

TEST_P(UserSettingsStart, LoadsAndSavesThereNotInTheLaunchFolder)
{
    const SFolderCase& c = GetParam();
    CWorkingFolder launch;   // what a launcher leaves as the working directory
    launch.Write(kSettingsFileName, "COM_PORT=COM3");
    const std::string home = launch.File("home");
    const std::string configHome = c.configHome ? launch.File(c.configHome) : std::string();
    CScopedEnv homeEnv("HOME", &home);
    CScopedEnv configEnv("XDG_CONFIG_HOME", c.configHome ? &configHome : nullptr);

    // The first start from the launcher makes the folder; there is no file in it yet.
    QString error;
    ASSERT_TRUE(EnterUserSettingsFolder(&error)) << error.toStdString();
    const std::string folder = launch.File(c.expected);
    EXPECT_EQ(UserSettingsFolder().toStdString(), folder);
    EXPECT_EQ(QDir::currentPath().toStdString(), folder);
    EXPECT_FALSE(ReadSettingsFile(kSettingsFileName).found);

    std::string saveError;
    ASSERT_TRUE(WriteSettingsFile(kSettingsFileName, "COM7", &saveError)) << saveError;
    EXPECT_EQ(launch.Read(std::string(c.expected) + "/" + kSettingsFileName), "COM_PORT=COM7");
    EXPECT_EQ(launch.Read(kSettingsFileName), "COM_PORT=COM3");

    // The next start finds what the last one saved.
    QDir::setCurrent(QString::fromStdString(launch.Path()));
    ASSERT_TRUE(EnterUserSettingsFolder(&error)) << error.toStdString();
    const SSettingsRead read = ReadSettingsFile(kSettingsFileName);
    EXPECT_TRUE(read.found);
    EXPECT_EQ(read.portName, "COM7");
}

INSTANTIATE_TEST_SUITE_P(, UserSettingsStart,
                         testing::Values(SFolderCase{"XdgConfigHome", "config", "config/korvel"},
                                         SFolderCase{"XdgConfigHomeUnset", nullptr,
                                                     "home/.config/korvel"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UserSettingsFolderMissing, FolderThatCannotBeMadeLeavesTheWorkingDirectory)
{
    CWorkingFolder launch;
    const QString launchPath = QDir::currentPath();
    launch.Write("config", "a file where the folder would go");
    const std::string configHome = launch.File("config");
    CScopedEnv configEnv("XDG_CONFIG_HOME", &configHome);
    QString error;
    EXPECT_FALSE(EnterUserSettingsFolder(&error));
    EXPECT_NE(error.toStdString().find(configHome + "/korvel"), std::string::npos)
        << error.toStdString();
    EXPECT_EQ(QDir::currentPath(), launchPath);
}

}   // namespace
