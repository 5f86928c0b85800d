// The main window under Wine as it opens and stands idle: its title, icon and window menu, the
// minimised icon, the demonstration line with the About box that says it too, the update
// button's name for screen readers, and the progress bar's first showing.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/firmware_image.h"
#include "resources/resource_ids.h"
#include "services/window_texts.h"
#include "shell/win32/accessible_name.h"
#include "shell/win32/updater_dlg.h"
#include "tests/windows/shell_test_support.h"
#include "tests/windows/window_tools.h"

namespace {

TEST(Win32MinimisedIconTest, IconIsCentredByTruncatingDivision)
{
    struct SCase {
        int clientWidth, clientHeight, iconSize, x, y;
    };
    const SCase cases[] = {
        {36, 36, 32, 2, 2},
        {37, 36, 32, 3, 2},
        {31, 30, 32, 0, 0},   // (31 - 32 + 1) / 2 and (30 - 32 + 1) / 2 truncate toward zero
        {20, 40, 32, -5, 4},
    };
    for (const SCase& c : cases) {
        const POINT at =
            MinimisedIconPosition(c.clientWidth, c.clientHeight, c.iconSize, c.iconSize);
        EXPECT_EQ(at.x, c.x) << c.clientWidth;
        EXPECT_EQ(at.y, c.y) << c.clientHeight;
    }
}

TEST_F(CWindowTest, InitialisationLoadsThePortSetsTitleIconAndAboutEntry)
{
    CUpdaterDlg dialog;
    const HWND window = dialog.Create();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(dialog.m_portName, "COM3");
    EXPECT_EQ(TextOf(window), "KORVEL Upgrade 1.30");
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(window, WM_GETICON, ICON_BIG, 0)),
              dialog.Icon());
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(window, WM_QUERYDRAGICON, 0, 0)), dialog.Icon());

    const HMENU menu = GetSystemMenu(window, FALSE);
    const int count = GetMenuItemCount(menu);
    ASSERT_GE(count, 2);
    EXPECT_EQ(GetMenuItemID(menu, count - 1), kCommandAbout);
    char entry[64] = {};
    GetMenuStringA(menu, static_cast<UINT>(count - 1), entry, sizeof entry, MF_BYPOSITION);
    EXPECT_STREQ(entry, "&About Downloader...");
    MENUITEMINFOA separator{};
    separator.cbSize = sizeof separator;
    separator.fMask = MIIM_FTYPE;
    GetMenuItemInfoA(menu, static_cast<UINT>(count - 2), TRUE, &separator);
    EXPECT_NE(separator.fType & MFT_SEPARATOR, 0u);
    DestroyWindow(window);
}

// What a screen reader hears for `control`: its standard accessible object's name.
std::string AccessibleNameOf(HWND control)
{
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT),
                                          IID_IAccessible,
                                          reinterpret_cast<void**>(&accessible)))) {
        return "(no accessible object)";
    }
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    std::string text;
    if (SUCCEEDED(accessible->get_accName(self, &name)) && name != nullptr) {
        for (const wchar_t* letter = name; *letter != 0; ++letter) {
            text += static_cast<char>(*letter);
        }
        SysFreeString(name);
    }
    accessible->Release();
    return text;
}

// A build that carries the demonstration image says so between the Status group and the
// button from the first paint, and in the About box; the button keeps its text and is named
// "Update" for screen readers where the platform takes the name.
TEST_F(CWindowTest, DemonstrationImageIsSaidAboveTheUpdateButton)
{
    CUpdaterDlg dialog;
    const HWND window = dialog.Create();
    const HWND update = dialog.GetDlgItem(kControlUpdate);
    EXPECT_EQ(TextOf(update), "U P D A T E");
    const bool demonstration = FirmwareBuildInfo().isDemonstration;
    ASSERT_EQ(IsWindowVisible(dialog.DemonstrationBanner()) != FALSE, demonstration);
    if (demonstration) {
        EXPECT_EQ(TextOf(dialog.DemonstrationBanner()), kDemonstrationImageText);
        const RECT group = PlaceIn(window, ChildByText(window, "Status"));
        const RECT line = PlaceIn(window, dialog.DemonstrationBanner());
        const RECT button = PlaceIn(window, update);
        RECT client{};
        GetClientRect(window, &client);
        EXPECT_GT(line.top, group.bottom);
        EXPECT_LT(line.bottom, button.top);
        EXPECT_LE(button.bottom, client.bottom);
        EXPECT_GE(line.bottom - line.top,
                  2 * (PlaceIn(window, dialog.GetDlgItem(kControlStatusLine)).bottom -
                       PlaceIn(window, dialog.GetDlgItem(kControlStatusLine)).top))
            << "two lines, wholly shown";
    }
    KeepWindowShot("main-window-idle", window);

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::string name = AccessibleNameOf(update);
    CoUninitialize();
    // Windows names the button by its annotation; where the platform keeps no annotation
    // (Wine's accessibility proxy names a button by its text), the text is all there is.
    const bool annotated = SetAccessibleName(update, kUpdateAccessibleName);
    std::printf("accessible name of the update button: \"%s\" (annotation %s)\n", name.c_str(),
                annotated ? "taken" : "not taken by this platform");
    EXPECT_EQ(name, annotated ? "Update" : "U P D A T E");

    {
        CBoxAnswerer about("About Firmware Updater", IDOK, IDYES, "about-box");
        SendMessageA(window, WM_SYSCOMMAND, kCommandAbout, 0);
        const std::vector<std::string> texts = about.Texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0] == kDemonstrationImageText, demonstration) << texts[0];
    }
    DestroyWindow(window);
}

// The bar's first showing paints the bar, its line and the picture's place, never the whole
// window: an erase of the whole client area shows it blank for a frame.
TEST_F(CWindowTest, TheBarAppearsWithoutErasingTheWindow)
{
    CUpdaterDlg dialog;
    const HWND window = dialog.Create();
    ShowWindow(window, SW_SHOWNA);
    UpdateWindow(window);
    Pump();
    ValidateRect(window, nullptr);
    const SProgress progress{EPhase::kFlashWrite, 0, 504};
    dialog.ShowProgress(progress);
    EXPECT_TRUE(IsWindowVisible(dialog.ProgressBar()));
    const HRGN repaint = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(window, repaint, FALSE);
    for (const int id :
         {kControlOk, kControlCancel, kControlComSettings, kControlUpdate, kControlStatusLine}) {
        const RECT control = PlaceIn(window, dialog.GetDlgItem(id));
        EXPECT_FALSE(RectInRegion(repaint, &control)) << "control " << id << " is painted again";
    }
    DeleteObject(repaint);
    KeepShot("bar-first-shown", WindowRect(window));   // as it stands, without a fresh paint
    DestroyWindow(window);
}

}   // namespace
