// The settings file as the main window keeps it, under Wine: OK saves the port and Quit does
// not, a save that fails or a file another program holds is said with its path, and the help
// names the file.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/settings_file.h"
#include "shell/win32/app_message_box.h"
#include "shell/win32/updater_dlg.h"
#include "tests/windows/shell_test_support.h"

namespace {

// The settings file held without sharing, as another program may hold it: no save can replace
// it, and no start-up can read it.
HANDLE HoldSettingsFile()
{
    return CreateFileA(kSettingsFileName, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The settings file's whole path, as the window's boxes name it.
std::string SettingsPath()
{
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    return std::string(folder) + "\\" + kSettingsFileName;
}

TEST_F(CWindowTest, OkSavesThePortAndQuitLeavesTheFileAlone)
{
    struct SCase {
        const char* name;
        WPARAM command;
        const char* settingsAfter;
    };
    const SCase cases[] = {
        {"Quit", IDCANCEL, "COM_PORT=COM3"},
        {"OK", IDOK, "COM_PORT=COM7"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CUpdaterDlg dialog;
        const HWND window = dialog.Create();
        dialog.m_portName = "COM7";
        SendMessageA(window, WM_COMMAND, c.command, 0);
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(Settings(), c.settingsAfter);
    }
}

// A save that fails still closes the window; its box says that the port was not kept and where
// it would have been.
TEST_F(CWindowTest, FailedSaveSaysWhereAndThatThePortWasNotKept)
{
    CUpdaterDlg dialog;
    const HWND window = dialog.Create();
    dialog.m_portName = "COM7";
    const HANDLE holder = HoldSettingsFile();
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    CBoxAnswerer answerer(AppTitle(), IDOK, IDYES, "failed-save-box");
    SendMessageA(window, WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(IsWindow(window));
    const std::vector<std::string> texts = answerer.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("The port COM7 was not kept: it would have been saved in " +
                            SettingsPath() + "."),
              std::string::npos)
        << texts[0];
    CloseHandle(holder);
    EXPECT_EQ(Settings(), "COM_PORT=COM3");
}

// A settings file another program held at start-up keeps what it holds: COM1 is only for this
// run, and OK says so instead of saving over it.
TEST_F(CWindowTest, FileThatCouldNotBeReadIsKeptAtOk)
{
    PutSettings("COM_PORT=COM12");
    const HANDLE holder = HoldSettingsFile();
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    HWND window = nullptr;
    CUpdaterDlg dialog;
    {
        CBoxAnswerer answerer(kSettingsDefaultTitle, IDOK);
        window = dialog.Create();
        EXPECT_EQ(answerer.Texts(), std::vector<std::string>{kSettingsDefaultText});
    }
    CloseHandle(holder);
    EXPECT_EQ(dialog.m_portName, "COM1");
    CBoxAnswerer answerer(AppTitle(), IDOK, IDYES, "settings-kept-box");
    SendMessageA(window, WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(IsWindow(window));
    const std::vector<std::string> texts = answerer.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("is open in another program."), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find(SettingsPath() + " was left as it is"), std::string::npos) << texts[0];
    EXPECT_EQ(Settings(), "COM_PORT=COM12");
}

TEST_F(CWindowTest, HelpNamesTheSettingsFileItUses)
{
    CUpdaterDlg dialog;
    const HWND window = dialog.Create();
    CBoxAnswerer help(AppTitle(), IDOK, IDYES, "help-box");
    SendMessageA(window, WM_HELP, 0, 0);
    const std::vector<std::string> texts = help.Texts();
    ASSERT_EQ(texts.size(), 1u);
    // The path whole, on a line of its own.
    EXPECT_NE(texts[0].find("OK keeps the chosen port in the settings file\n" + SettingsPath() +
                            "\nand closes the window"),
              std::string::npos)
        << texts[0];
    DestroyWindow(window);
}

}   // namespace
