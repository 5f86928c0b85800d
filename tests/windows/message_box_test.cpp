// The boxes and dialogs the main window opens, under Wine: where they stand (the first run's
// box in the middle of the screen, the others on their owner) and the About box from the
// window menu.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "resources/resource_ids.h"
#include "settings/settings_file.h"
#include "shell/win32/app_message_box.h"
#include "shell/win32/elided_text.h"
#include "shell/win32/updater_dlg.h"
#include "tests/windows/shell_test_support.h"
#include "tests/windows/window_tools.h"

namespace {

RECT WorkArea()
{
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

TEST_F(CWindowTest, MissingSettingsFileGivesTheDefaultBoxAndComOne)
{
    DeleteFileA(kSettingsFileName);
    CBoxAnswerer answerer(kSettingsDefaultTitle, IDOK, IDYES, "first-run-box");
    CUpdaterDlg dialog;
    const HWND window = dialog.Create();
    EXPECT_EQ(dialog.m_portName, "COM1");
    const std::vector<SShownBox> boxes = answerer.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kSettingsDefaultText);

    // The window is not shown yet: the box stands in the middle of the screen, wide enough for
    // its title beside the close button.
    ExpectCentredOn(boxes[0].rect, WorkArea());
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    const HDC context = CreateCompatibleDC(nullptr);
    const HFONT font = CreateFontIndirectA(&metrics.lfCaptionFont);
    SelectObject(context, font);
    const int titleWidth = TextWidth(context, kSettingsDefaultTitle);
    DeleteDC(context);
    DeleteObject(font);
    EXPECT_GT(boxes[0].rect.right - boxes[0].rect.left, titleWidth + metrics.iCaptionWidth);
    // Widened for its title, the box keeps its button in the middle, give or take the pixels
    // the box's own layout rounds.
    EXPECT_NEAR(CentreOf(boxes[0].okButton).x, CentreOf(boxes[0].rect).x, 4);
    DestroyWindow(window);
}

TEST_F(CWindowTest, WindowsAndBoxesOpenCentredOnTheirOwners)
{
    CUpdaterDlg dialog;
    const HWND window = dialog.Create();
    ExpectCentredOn(WindowRect(window), WorkArea());
    KeepScreenShot("main-window-centred");

    SetWindowPos(window, nullptr, 200, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    {
        SCOPED_TRACE("the Settings dialog");
        CBoxAnswerer settings("Settings", IDCANCEL, IDYES, "settings-dialog-centred");
        dialog.OnComSettings();
        const std::vector<SShownBox> shown = settings.Boxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].owner, window);
        ExpectCentredOn(shown[0].rect, WindowRect(window));
    }
    {
        SCOPED_TRACE("the help box");
        CBoxAnswerer help(AppTitle(), IDOK, IDYES, "help-box-centred");
        SendMessageA(window, WM_HELP, 0, 0);
        const std::vector<SShownBox> shown = help.Boxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].owner, window);
        ExpectCentredOn(shown[0].rect, WindowRect(window));
    }
    DestroyWindow(window);
}

TEST_F(CWindowTest, WindowMenuCommandsSixteenToThirtyOneOpenTheAboutBox)
{
    CUpdaterDlg dialog;
    const HWND window = dialog.Create();
    CBoxAnswerer about("About Firmware Updater", IDOK);
    for (unsigned command = 16; command <= 32; ++command) {
        SendMessageA(window, WM_SYSCOMMAND, command, 0);
    }
    EXPECT_EQ(about.Texts().size(), 16u);
    DestroyWindow(window);
}

}   // namespace
