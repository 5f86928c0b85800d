// The native window under Wine: the three dialogs as the template table renders them, the
// resources, the window menu, the minimised icon, saving on OK only, the port selection dialog,
// and whole presses against korvel-sim with the window alive and its boxes answered.
// The simulators' COM ports come from KORVEL_SIM_BOOTLOADER_PORT and KORVEL_SIM_SOCKET_PORT
// (run-wine-tests compares their memories with the image once this program has ended),
// KORVEL_SIM_SILENT_PORT (a programmer that answers nothing) and KORVEL_SIM_SILENCED_PORT (one
// that goes silent during the program-memory read-back).

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "image/firmware_image.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"
#include "serial/com_port.h"
#include "services/adapter_latency.h"
#include "services/failure_meanings.h"
#include "services/open_failure_words.h"
#include "services/window_texts.h"
#include "settings/settings_file.h"
#include "shell/win32/about_dlg.h"
#include "shell/win32/accessible_name.h"
#include "shell/win32/app_message_box.h"
#include "shell/win32/elided_text.h"
#include "shell/win32/port_settings_dlg.h"
#include "shell/win32/updater_dlg.h"
#include "shell/win32/windows_api.h"
#include "tests/windows/current_folder.h"
#include "tests/windows/ftdi_key.h"
#include "tests/windows/window_tools.h"

namespace {

using namespace std::chrono_literals;

std::string ClassOf(HWND window)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    std::string lower(name);
    for (char& letter : lower) {
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    }
    return lower;
}

std::vector<HWND> Children(HWND dialog)
{
    std::vector<HWND> children;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    return children;
}

RECT InDialog(HWND dialog, HWND control)
{
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The window class the platform gives a control of `kind`.
std::string WindowClassOf(EControlKind kind)
{
    switch (kind) {
    case EControlKind::kPushButton:
    case EControlKind::kGroupBox:
        return "button";
    case EControlKind::kStaticText:
    case EControlKind::kIcon:
        return "static";
    case EControlKind::kDropDownList:
        return "combobox";
    }
    return "";
}

// Each dialog renders its template: its client area in dialog units, its title, and every
// control in template (tab) order, findable by its number, of its kind, with its text and at
// its place; the tab stops marked as such, and the default button the one marked so.
TEST(Win32TemplatesTest, EachDialogHoldsItsControlsInTabOrderWithTheirTextsAndPlaces)
{
    for (const int id : {kDialogAbout, kDialogUpdater, kDialogPortSettings}) {
        SCOPED_TRACE("dialog " + std::to_string(id));
        ASSERT_NE(FindDialogTemplate(id), nullptr);
        const SDialogTemplate& form = *FindDialogTemplate(id);
        CTemplateDialog dialog(id);
        const HWND window = dialog.Create();
        ASSERT_NE(window, nullptr);

        RECT size{0, 0, form.width, form.height};
        MapDialogRect(window, &size);
        RECT client{};
        GetClientRect(window, &client);
        EXPECT_EQ(client.right, size.right);
        EXPECT_EQ(client.bottom, size.bottom);
        EXPECT_EQ(TextOf(window), form.title);
        const LONG style = GetWindowLongA(window, GWL_STYLE);
        EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU), WS_POPUP | WS_CAPTION | WS_SYSMENU);
        EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);

        const std::vector<HWND> children = Children(window);
        ASSERT_EQ(children.size(), form.controls.size());
        int defaultButton = 0;
        for (std::size_t i = 0; i < children.size(); ++i) {
            const SControlTemplate& control = form.controls[i];
            SCOPED_TRACE(std::string("control ") + std::to_string(i) + " \"" + control.text + "\"");
            EXPECT_EQ(ClassOf(children[i]), WindowClassOf(control.kind));
            EXPECT_EQ(static_cast<short>(GetDlgCtrlID(children[i])), control.id);
            if (control.id != kControlNone) {
                EXPECT_EQ(dialog.GetDlgItem(control.id), children[i]);
            }
            EXPECT_EQ((GetWindowLongA(children[i], GWL_STYLE) & WS_TABSTOP) != 0,
                      (control.style & kStyleTabStop) != 0);
            if ((control.style & kStyleDefaultButton) != 0) {
                defaultButton = control.id;
            }
            // A picture's text is its icon's number, a list has none of its own; both take their
            // own size, except that a list keeps its width.
            const bool sized =
                control.kind != EControlKind::kIcon && control.kind != EControlKind::kDropDownList;
            if (sized) {
                EXPECT_EQ(TextOf(children[i]), control.text);
            }
            // The platform maps a control's place and its size separately.
            RECT place{control.x, control.y, control.width, control.height};
            MapDialogRect(window, &place);
            const RECT actual = InDialog(window, children[i]);
            EXPECT_EQ(actual.left, place.left);
            EXPECT_EQ(actual.top, place.top);
            if (sized || control.kind == EControlKind::kDropDownList) {
                EXPECT_EQ(actual.right - actual.left, place.right);
            }
            if (sized) {
                EXPECT_EQ(actual.bottom - actual.top, place.bottom);
            }
        }
        ASSERT_NE(defaultButton, 0);
        EXPECT_EQ(LOWORD(SendMessageA(window, DM_GETDEFID, 0, 0)), defaultButton);
        DestroyWindow(window);
    }
}

TEST(Win32ResourcesTest, StringsAndIconsAreTheProgramsOwn)
{
    for (const int id : {kStringAboutEntry, kStringSettingsFile}) {
        char text[128] = {};
        LoadStringA(GetModuleHandleA(nullptr), static_cast<UINT>(id), text, sizeof text);
        EXPECT_STREQ(text, LoadResourceString(id)) << id;
    }
    for (const int id : {kIconMain, kIconStatus}) {
        const HANDLE icon =
            LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_ICON, 32, 32, 0);
        EXPECT_NE(icon, nullptr) << id;
    }
}

// This program carries the manifest of firmware_updater.exe, so it runs with the same common
// controls; the program itself also carries its version record.
TEST(Win32ResourcesTest, ManifestAndVersionRecordDescribeTheProgram)
{
    // The process's activation context sends comctl32.dll to the version 6 assembly.
    ACTCTX_SECTION_KEYED_DATA redirection{};
    redirection.cbSize = sizeof redirection;
    EXPECT_TRUE(FindActCtxSectionStringA(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION,
                                         "comctl32.dll", &redirection));

    const char* program = std::getenv("KORVEL_WINDOW_EXE");
    ASSERT_NE(program, nullptr) << "run through run-wine-tests";
    std::vector<char> record(GetFileVersionInfoSizeA(program, nullptr));
    ASSERT_FALSE(record.empty());
    ASSERT_TRUE(GetFileVersionInfoA(program, 0, static_cast<DWORD>(record.size()), record.data()));
    VS_FIXEDFILEINFO* numbers = nullptr;
    UINT size = 0;
    ASSERT_TRUE(VerQueryValueA(record.data(), "\\", reinterpret_cast<void**>(&numbers), &size));
    EXPECT_EQ(numbers->dwFileVersionMS, static_cast<DWORD>(MAKELONG(30, 1)));
    EXPECT_EQ(numbers->dwProductVersionMS, static_cast<DWORD>(MAKELONG(30, 1)));
    const auto text = [&](const char* name) {
        char* value = nullptr;
        UINT length = 0;
        const std::string path = std::string("\\StringFileInfo\\040904E4\\") + name;
        return VerQueryValueA(record.data(), path.c_str(), reinterpret_cast<void**>(&value),
                              &length)
                   ? std::string(value)
                   : std::string();
    };
    EXPECT_EQ(text("FileVersion"), "1.30");
    EXPECT_EQ(text("ProductVersion"), "1.30");
    EXPECT_NE(text("ProductName").find("KORVEL"), std::string::npos);
    EXPECT_FALSE(text("FileDescription").empty());

    const HMODULE image = LoadLibraryExA(program, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr);
    const HRSRC found = FindResourceA(image, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_NE(found, nullptr);
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(image, found))),
                               SizeofResource(image, found));
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos);
    FreeLibrary(image);
}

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

// A folder of its own as the current one, holding the settings file the window reads.
class CWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.Entered());
        PutSettings("COM_PORT=COM3");
    }

    static void PutSettings(const std::string& text)
    {
        std::ofstream(kSettingsFileName, std::ios::binary) << text;
    }

    static std::string Settings()
    {
        std::ifstream file(kSettingsFileName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    CCurrentFolder m_folder{::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

// A box as it was shown: its longest text, where it stood, and which window owned it.
struct SShownBox {
    std::string text;
    RECT rect;
    HWND owner;
    RECT okButton;   // on the screen; empty when the box has none
    RECT kept{};     // where the window given to KeepClearOf stood, when it was shown
};

POINT CentreOf(const RECT& rect)
{
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

RECT WindowRect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

RECT WorkArea()
{
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

// Within two pixels: halving an odd difference may round either way.
void ExpectCentredOn(const RECT& inner, const RECT& outer)
{
    SCOPED_TRACE("placed at " + std::to_string(inner.left) + "," + std::to_string(inner.top) + " " +
                 std::to_string(inner.right - inner.left) + "x" +
                 std::to_string(inner.bottom - inner.top) + " over " + std::to_string(outer.left) +
                 "," + std::to_string(outer.top) + " " + std::to_string(outer.right - outer.left) +
                 "x" + std::to_string(outer.bottom - outer.top));
    EXPECT_NEAR(CentreOf(inner).x, CentreOf(outer).x, 2);
    EXPECT_NEAR(CentreOf(inner).y, CentreOf(outer).y, 2);
}

// Answers every window titled `title` of this process that appears, by sending it `command`,
// and keeps what the boxes said and where they stood.
class CBoxAnswerer {
public:
    // The socket road's question is answered `question` (IDYES or IDNO). With a `shot` name,
    // the screen is kept as each box shows (see KeepShot).
    CBoxAnswerer(std::string title, int command, int question = IDYES, std::string shot = "")
        : m_title(std::move(title)), m_command(command), m_question(question),
          m_shot(std::move(shot)), m_thread([this] { Watch(); })
    {}
    ~CBoxAnswerer() { Stop(); }
    int Answered() const { return m_answered; }
    // Each box records where `window` stood as it showed (the window's detail line).
    void KeepClearOf(HWND window) { m_kept = window; }
    std::vector<SShownBox> Boxes()
    {
        Stop();
        return m_boxes;
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (const SShownBox& box : Boxes()) {
            texts.push_back(box.text);
        }
        return texts;
    }

private:
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    void Watch()
    {
        while (!m_stop) {
            const HWND box = FindWindowA(nullptr, m_title.c_str());
            if (box != nullptr && IsWindowVisible(box)) {
                std::this_thread::sleep_for(100ms);   // placed just after it initialises
                const HWND ok = GetDlgItem(box, IDOK);
                SShownBox shown{"", WindowRect(box), GetWindow(box, GW_OWNER),
                                ok != nullptr && IsWindowVisible(ok) ? WindowRect(ok) : RECT{}};
                const HWND kept = m_kept;
                if (kept != nullptr && IsWindowVisible(kept)) {
                    shown.kept = WindowRect(kept);
                }
                for (HWND child : Children(box)) {
                    const std::string text = TextOf(child);
                    if (ClassOf(child) == "static" && text.size() > shown.text.size()) {
                        shown.text = text;
                    }
                }
                m_boxes.push_back(shown);
                if (!m_shot.empty()) {
                    const std::size_t count = m_boxes.size();
                    KeepScreenShot(m_shot + (count > 1 ? std::to_string(count) : ""));
                }
                // Every box but the question has only OK.
                const bool hasYes = GetDlgItem(box, IDYES) != nullptr;
                PostMessageA(box, WM_COMMAND, hasYes ? m_question : m_command, 0);
                ++m_answered;
                while (!m_stop && IsWindow(box)) {
                    std::this_thread::sleep_for(10ms);
                }
            }
            std::this_thread::sleep_for(20ms);
        }
    }

    std::string m_title;
    int m_command;
    int m_question;
    std::string m_shot;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_answered{0};
    std::atomic<HWND> m_kept{nullptr};
    std::vector<SShownBox> m_boxes;
    std::thread m_thread;
};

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
    ASSERT_EQ(IsWindowVisible(dialog.DemonstrationLine()) != FALSE, demonstration);
    if (demonstration) {
        EXPECT_EQ(TextOf(dialog.DemonstrationLine()), kDemonstrationImageText);
        HWND statusGroup = nullptr;
        for (HWND child : Children(window)) {
            statusGroup = TextOf(child) == "Status" ? child : statusGroup;
        }
        const RECT group = InDialog(window, statusGroup);
        const RECT line = InDialog(window, dialog.DemonstrationLine());
        const RECT button = InDialog(window, update);
        RECT client{};
        GetClientRect(window, &client);
        EXPECT_GT(line.top, group.bottom);
        EXPECT_LT(line.bottom, button.top);
        EXPECT_LE(button.bottom, client.bottom);
        EXPECT_GE(line.bottom - line.top,
                  2 * (InDialog(window, dialog.GetDlgItem(kControlStatusLine)).bottom -
                       InDialog(window, dialog.GetDlgItem(kControlStatusLine)).top))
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
        const RECT control = InDialog(window, dialog.GetDlgItem(id));
        EXPECT_FALSE(RectInRegion(repaint, &control)) << "control " << id << " is painted again";
    }
    DeleteObject(repaint);
    KeepShot("bar-first-shown", WindowRect(window));   // as it stands, without a fresh paint
    DestroyWindow(window);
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

TEST_F(CWindowTest, OkSavesThePortAndQuitLeavesTheFileAlone)
{
    {
        CUpdaterDlg dialog;
        const HWND window = dialog.Create();
        dialog.m_portName = "COM7";
        SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(Settings(), "COM_PORT=COM3");
    }
    CUpdaterDlg dialog;
    const HWND window = dialog.Create();
    dialog.m_portName = "COM7";
    SendMessageA(window, WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(Settings(), "COM_PORT=COM7");
}

// A save that fails still closes the window; its box says that the port was not kept and where
// it would have been.
TEST_F(CWindowTest, FailedSaveSaysWhereAndThatThePortWasNotKept)
{
    CUpdaterDlg dialog;
    const HWND window = dialog.Create();
    dialog.m_portName = "COM7";
    // Held without sharing, as another program may hold it: no save can replace it.
    const HANDLE holder = CreateFileA(kSettingsFileName, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    CBoxAnswerer answerer(AppTitle(), IDOK, IDYES, "failed-save-box");
    SendMessageA(window, WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(IsWindow(window));
    const std::vector<std::string> texts = answerer.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("The port COM7 was not kept: it would have been saved in " +
                            std::string(folder) + "\\" + kSettingsFileName + "."),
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
    const HANDLE holder = CreateFileA(kSettingsFileName, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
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
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    CBoxAnswerer answerer(AppTitle(), IDOK, IDYES, "settings-kept-box");
    SendMessageA(window, WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(IsWindow(window));
    const std::vector<std::string> texts = answerer.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("is open in another program."), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find(std::string(folder) + "\\" + kSettingsFileName + " was left as it is"),
              std::string::npos)
        << texts[0];
    EXPECT_EQ(Settings(), "COM_PORT=COM12");
}

TEST_F(CWindowTest, HelpNamesTheSettingsFileItUses)
{
    CUpdaterDlg dialog;
    const HWND window = dialog.Create();
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    CBoxAnswerer help(AppTitle(), IDOK, IDYES, "help-box");
    SendMessageA(window, WM_HELP, 0, 0);
    const std::vector<std::string> texts = help.Texts();
    ASSERT_EQ(texts.size(), 1u);
    // The path whole, on a line of its own.
    EXPECT_NE(texts[0].find("OK keeps the chosen port in the settings file\n" +
                            std::string(folder) + "\\" + kSettingsFileName +
                            "\nand closes the window"),
              std::string::npos)
        << texts[0];
    DestroyWindow(window);
}

// Records which ports the port selection dialog reaches for, and sends it to none.
class CRecordedLines final : public CPortLines {
public:
    std::vector<SPortEntry> Ports() const override
    {
        return {{.name = "COM10", .device = "\\\\.\\COM10"},
                {.name = "COM12", .device = "\\\\.\\COM12"}};
    }
    std::string DevicePath(const std::string& portName) const override
    {
        applied.push_back(portName);
        return "\\\\.\\KORVEL_NO_SUCH_PORT";
    }
    mutable std::vector<std::string> applied;
};

TEST(Win32PortSettingsTest, StoredNameSelectsItsEntryAsTheSearchFindsIt)
{
    struct SCase {
        const char* stored;
        int selected;   // -1: nothing
        const char* afterOk;
    };
    // COM1 to COM9, then the adapters COM10 and COM12; a stored name that is no entry comes
    // last, as entry 11.
    const SCase cases[] = {
        {"COM3", 2, "COM3"},
        {"com3", 2, "COM3"},      // found without regard to case, handed back as the entry says
        {"COM1", 0, "COM1"},      // the equal entry, not COM10 that the prefix search meets first
        {"com12", 10, "COM12"},   // an adapter beyond the nine, after them in the list
        {"COM", 1, "COM2"},       // no equal entry: the prefix search starts at the second entry
        {"COM13", 11, "COM13"},   // no entry at all: the stored name as an entry of its own
        {"\\\\.\\CNCB0", 11, "\\\\.\\CNCB0"},
        {"", -1, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.stored);
        auto lines = std::make_shared<CRecordedLines>();
        CPortSettingsDlg dialog(lines);
        dialog.m_portName = c.stored;
        const HWND window = dialog.Create();
        const HWND list = dialog.GetDlgItem(kControlPortList);
        EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), c.selected == 11 ? 12 : 11);
        EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), c.selected);
        SendMessageA(window, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(dialog.GetPortName(), c.afterOk);
        EXPECT_TRUE(lines->applied.empty());
    }
}

// The tip text of `control` in `tooltip`; empty when it has none. Asked in wide characters: the
// narrow question answers at most 80 bytes.
std::string TipOf(HWND tooltip, HWND owner, HWND control)
{
    wchar_t text[1024] = {};
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = owner;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text;
    SendMessageW(tooltip, TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
    char narrow[2048] = {};
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
    return narrow;
}

HWND ToolTipOf(HWND dialog)
{
    for (HWND candidate = GetTopWindow(nullptr); candidate != nullptr;
         candidate = GetWindow(candidate, GW_HWNDNEXT)) {
        if (GetWindow(candidate, GW_OWNER) == dialog && ClassOf(candidate) == "tooltips_class32") {
            return candidate;
        }
    }
    return nullptr;
}

// A long name is shown whole in the opened list and elided in the middle in the closed box,
// with the whole name as the box's tip; a short one needs no tip.
TEST(Win32PortSettingsTest, LongNameFitsTheOpenedListAndTipsTheClosedBox)
{
    const std::string longName = "\\\\.\\USB-SERIAL-ADAPTER-FT232R-A50285BI-INTERFACE-0-PORT-1";
    for (const std::string& stored : {longName, std::string("COM3")}) {
        SCOPED_TRACE(stored);
        CPortSettingsDlg dialog(std::make_shared<CRecordedLines>());
        dialog.m_portName = stored;
        const HWND window = dialog.Create();
        const HWND list = dialog.GetDlgItem(kControlPortList);

        const HDC context = GetDC(list);
        const HGDIOBJ previous =
            SelectObject(context, reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0)));
        const int nameWidth = TextWidth(context, stored);
        SelectObject(context, previous);
        ReleaseDC(list, context);
        EXPECT_GT(SendMessageA(list, CB_GETDROPPEDWIDTH, 0, 0), nameWidth);

        const std::string tip = TipOf(ToolTipOf(window), window, list);
        EXPECT_EQ(tip, stored == longName ? longName : "");
        if (stored == longName) {
            ShowWindow(window, SW_SHOW);
            KeepWindowShot("port-dialog-long-name", window);
            SendMessageA(list, CB_SHOWDROPDOWN, TRUE, 0);
            Pump();
            KeepScreenShot("port-dialog-opened-list");
            SendMessageA(list, CB_SHOWDROPDOWN, FALSE, 0);
        }
        DestroyWindow(window);
    }
}

TEST(Win32PortSettingsTest, ElidingKeepsBothEndsOfTheName)
{
    const HDC context = CreateCompatibleDC(nullptr);
    SelectObject(context, GetStockObject(DEFAULT_GUI_FONT));
    const std::string name = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    EXPECT_EQ(ElideMiddle(context, name, TextWidth(context, name)), name);
    for (const int width : {200, 120, 60}) {
        SCOPED_TRACE(width);
        const std::string shown = ElideMiddle(context, name, width);
        const std::size_t dots = shown.find("...");
        ASSERT_NE(dots, std::string::npos) << shown;
        EXPECT_LE(TextWidth(context, shown), width);
        EXPECT_EQ(name.compare(0, dots, shown, 0, dots), 0) << shown;
        const std::string tail = shown.substr(dots + 3);
        EXPECT_EQ(name.compare(name.size() - tail.size(), tail.size(), tail), 0) << shown;
        EXPECT_GE(tail.size() + 1, dots) << "half the kept letters from each end: " << shown;
    }
    DeleteDC(context);
}

TEST(Win32PortSettingsTest, ChoosingAnEntryPutsTheFixedStateOnThatPort)
{
    auto lines = std::make_shared<CRecordedLines>();
    CPortSettingsDlg dialog(lines);
    dialog.m_portName = "COM3";
    const HWND window = dialog.Create();
    const HWND list = dialog.GetDlgItem(kControlPortList);
    SendMessageA(list, CB_SETCURSEL, 4, 0);
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(kControlPortList, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(lines->applied, std::vector<std::string>{"COM5"});
    SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(dialog.GetPortName(), "COM3");
}

// "Status ..." writes the fixed state, then shows the platform's configuration dialog with it
// while the port is held: owned by the Settings dialog, modal (the Settings dialog takes no
// input meanwhile) and centred on it. The port is free once it closes.
TEST(Win32PortSettingsTest, StatusShowsTheFixedStateWhileThePortIsHeld)
{
    const char* port = std::getenv("KORVEL_ECHO_PORT");
    ASSERT_NE(port, nullptr) << "run through run-wine-tests";
    CPortSettingsDlg dialog;
    dialog.m_portName = port;
    const HWND window = dialog.Create();
    SetWindowPos(window, nullptr, 300, 250, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);

    std::atomic<bool> stop{false};
    std::atomic<bool> portHeld{false};
    HWND shownOwner = nullptr;
    bool settingsEnabled = true;
    RECT shownRect{};
    std::vector<std::string> shownTexts;
    std::thread closer([&] {
        while (!stop) {
            HWND shown = nullptr;
            for (HWND candidate = GetTopWindow(nullptr); candidate != nullptr;
                 candidate = GetWindow(candidate, GW_HWNDNEXT)) {
                DWORD process = 0;
                GetWindowThreadProcessId(candidate, &process);
                if (process == GetCurrentProcessId() && candidate != window &&
                    IsWindowVisible(candidate) && ClassOf(candidate) == "#32770") {
                    shown = candidate;
                }
            }
            if (shown != nullptr) {
                std::this_thread::sleep_for(100ms);
                shownOwner = GetWindow(shown, GW_OWNER);
                settingsEnabled = IsWindowEnabled(window) != FALSE;
                shownRect = WindowRect(shown);
                KeepScreenShot("status-configuration-dialog");
                for (HWND child : Children(shown)) {
                    shownTexts.push_back(TextOf(child));
                }
                portHeld = !CComPort(port).IsOpen();
                PostMessageA(shown, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            std::this_thread::sleep_for(20ms);
        }
    });
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(kControlPortStatus, BN_CLICKED),
                 reinterpret_cast<LPARAM>(dialog.GetDlgItem(kControlPortStatus)));
    stop = true;
    closer.join();
    ASSERT_EQ(shownOwner, window) << "no configuration dialog owned by the Settings dialog";
    EXPECT_FALSE(settingsEnabled);
    ExpectCentredOn(shownRect, WindowRect(window));
    std::string texts;
    for (const std::string& text : shownTexts) {
        texts += "[" + text + "]";
    }
    EXPECT_NE(texts.find("[19200]"), std::string::npos) << texts;
    EXPECT_TRUE(portHeld);
    EXPECT_TRUE(CComPort(port).IsOpen());
    DestroyWindow(window);
}

// Entries read as Device Manager names the port; the name behind each is what is stored. The
// label is as wide as its text in the dialog's font (under Wine the template's width cut it to
// "COM"), the list right of it. "Status ..." on a port that does not open says why, below.
TEST(Win32PortSettingsTest, EntriesShowFriendlyNamesAndTheDialogSaysWhyAPortWasLeftAlone)
{
    class CFriendlyLines final : public CPortLines {
    public:
        std::vector<SPortEntry> Ports() const override
        {
            return {{.name = "COM1", .device = "COM1", .description = "Communications Port"},
                    {.name = "COM14",
                     .device = "\\\\.\\COM14",
                     .description = "USB Serial Port",
                     .usbId = "0403:6001"}};
        }
        std::string DevicePath(const std::string&) const override
        {
            return "\\\\.\\KORVEL_NO_SUCH_PORT";
        }
    };
    CPortSettingsDlg dialog(std::make_shared<CFriendlyLines>());
    dialog.m_portName = "com14";
    const HWND window = dialog.Create();
    const HWND list = dialog.GetDlgItem(kControlPortList);
    ASSERT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 10);
    EXPECT_EQ(ListEntryText(list, 0), "Communications Port - COM1");
    EXPECT_EQ(ListEntryText(list, 9), "USB Serial Port - COM14");
    EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 9);
    EXPECT_EQ(TipOf(ToolTipOf(window), window, list), "COM14 (\\\\.\\COM14)");

    HWND label = nullptr;
    for (HWND child : Children(window)) {
        if (TextOf(child) == "COM Port:") {
            label = child;
        }
    }
    ASSERT_NE(label, nullptr);
    const HDC context = GetDC(label);
    const HGDIOBJ previous =
        SelectObject(context, reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)));
    const int textWidth = TextWidth(context, "COM Port:");
    SelectObject(context, previous);
    ReleaseDC(label, context);
    const RECT labelRect = WindowRect(label);
    EXPECT_GE(labelRect.right - labelRect.left, textWidth);
    EXPECT_LE(labelRect.right, WindowRect(list).left);
    EXPECT_LE(WindowRect(dialog.GetDlgItem(kControlPortStatus)).right, WindowRect(window).right);

    const int heightBefore = WindowRect(window).bottom - WindowRect(window).top;
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(kControlPortStatus, BN_CLICKED),
                 reinterpret_cast<LPARAM>(dialog.GetDlgItem(kControlPortStatus)));
    const HWND problem = GetDlgItem(window, 1102);
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(IsWindowVisible(problem) || !IsWindowVisible(window));
    EXPECT_EQ(TextOf(problem).rfind("Cannot open COM14 (", 0), 0u) << TextOf(problem);
    EXPECT_GT(WindowRect(window).bottom - WindowRect(window).top, heightBefore);
    EXPECT_GT(WindowRect(problem).top, WindowRect(dialog.GetDlgItem(kControlOk)).bottom);
    EXPECT_LE(WindowRect(problem).bottom, WindowRect(window).bottom);
    ShowWindow(window, SW_SHOW);
    KeepWindowShot("port-dialog-friendly-names", window);
    DestroyWindow(window);
}

TEST(Win32PortSettingsTest, FixedStateReachesARealPort)
{
    const char* port = std::getenv("KORVEL_ECHO_PORT");
    ASSERT_NE(port, nullptr) << "run through run-wine-tests";
    EXPECT_TRUE(CPortLines().ApplyFixedState(port, [](const SLineState& state) {
        EXPECT_EQ(state.baudRate, 19200);
        EXPECT_EQ(state.dataBits, 8);
        EXPECT_EQ(state.parity, 'N');
        EXPECT_EQ(state.stopBits, 1);
        EXPECT_TRUE(state.waitsForCts);
    }));
    EXPECT_FALSE(CPortLines().ApplyFixedState("COM99"));
}

// One press of "U P D A T E" on the window, its boxes answered, until the window is idle.
struct SPress {
    std::string finalStatus;
    std::string statusTip;   // the status line's tooltip once the press has ended
    std::string detail;      // the detail line once the press has ended; "" when hidden
    std::string detailTip;
    std::vector<std::string> boxes;
    std::vector<SShownBox> shownBoxes;
    bool progressShown = false;
    bool progressShownAfter = false;   // the bar once the press has ended
    std::string barTextAfter;
    bool demonstrationDuringPress = false;
    std::vector<int> barPositions;   // the bar as the window showed it, in thousandths
    std::vector<std::string> barTexts;
    std::vector<std::string> detailsSeen;   // each text the detail line showed while the press ran
    long slowestAnswerMs = 0;               // how long the window took at most to answer while busy
};

struct SPressSetup {
    int question = IDYES;   // the answer to the socket road's question
    // Runs on the window's thread just after the click, while the press runs.
    std::function<void(CUpdaterDlg&)> whileRunning;
    const char* midwayShot = nullptr;   // kept once the bar has passed the middle (KeepShot)
    const char* endShot = nullptr;      // kept once the press has ended
    const char* boxShot = "";           // the screen kept as each box shows (KeepScreenShot)
};

std::string ShownText(HWND control)
{
    return IsWindowVisible(control) ? TextOf(control) : "";
}

SPress PressUpdate(CUpdaterDlg& dialog, const std::string& portName, const SPressSetup& setup = {})
{
    SPress press;
    const HWND window = dialog.Window();
    dialog.m_portName = portName;
    CBoxAnswerer boxes(AppTitle(), IDOK, setup.question, setup.boxShot);
    boxes.KeepClearOf(dialog.StatusDetail());

    std::atomic<bool> running{true};
    std::atomic<long> slowest{0};
    std::thread prober([&] {
        while (running) {
            const auto start = std::chrono::steady_clock::now();
            DWORD_PTR ignored = 0;
            SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
            const long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now() - start)
                                                  .count());
            slowest = std::max(slowest.load(), ms);
            std::this_thread::sleep_for(50ms);
        }
    });

    SendMessageA(window, WM_COMMAND, MAKEWPARAM(kControlUpdate, BN_CLICKED),
                 reinterpret_cast<LPARAM>(dialog.GetDlgItem(kControlUpdate)));
    if (setup.whileRunning) {
        setup.whileRunning(dialog);
    }
    bool midwayKept = false;
    const auto sampleBar = [&] {
        press.barPositions.push_back(
            static_cast<int>(SendMessageA(dialog.ProgressBar(), PBM_GETPOS, 0, 0)));
    };
    const auto deadline = std::chrono::steady_clock::now() + 180s;
    while (dialog.IsPressRunning() && std::chrono::steady_clock::now() < deadline) {
        MSG message;
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT) == WAIT_OBJECT_0) {
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (!IsDialogMessageA(window, &message)) {
                    TranslateMessage(&message);
                    DispatchMessageA(&message);
                }
            }
        }
        const std::string detail = ShownText(dialog.StatusDetail());
        if (!detail.empty() && (press.detailsSeen.empty() || press.detailsSeen.back() != detail)) {
            press.detailsSeen.push_back(detail);
        }
        press.demonstrationDuringPress =
            press.demonstrationDuringPress ||
            (dialog.IsPressRunning() && IsWindowVisible(dialog.DemonstrationLine()));
        if (IsWindowVisible(dialog.ProgressBar())) {
            press.progressShown = true;
            sampleBar();
            press.barTexts.push_back(TextOf(dialog.ProgressText()));
            if (setup.midwayShot != nullptr && !midwayKept && press.barPositions.back() >= 500) {
                KeepWindowShot(setup.midwayShot, window);
                midwayKept = true;
            }
        }
    }
    Pump();
    if (press.progressShown) {
        sampleBar();   // where the bar stood as the road ended
    }
    running = false;
    prober.join();
    press.finalStatus = TextOf(dialog.GetDlgItem(kControlStatusLine));
    press.statusTip = TipOf(dialog.ToolTip(), window, dialog.GetDlgItem(kControlStatusLine));
    press.detail = ShownText(dialog.StatusDetail());
    press.detailTip = TipOf(dialog.ToolTip(), window, dialog.StatusDetail());
    press.shownBoxes = boxes.Boxes();
    for (const SShownBox& box : press.shownBoxes) {
        press.boxes.push_back(box.text);
    }
    press.slowestAnswerMs = slowest;
    press.progressShownAfter = IsWindowVisible(dialog.ProgressBar()) != FALSE;
    press.barTextAfter = TextOf(dialog.ProgressText());
    if (setup.endShot != nullptr) {
        KeepWindowShot(setup.endShot, window);
    }
    return press;
}

SPress PressUpdate(const std::string& portName, const SPressSetup& setup = {})
{
    CUpdaterDlg dialog;
    const HWND window = dialog.Create();
    SPress press = PressUpdate(dialog, portName, setup);
    DestroyWindow(window);
    return press;
}

const char* PortFromRun(const char* variable)
{
    const char* port = std::getenv(variable);
    EXPECT_NE(port, nullptr) << variable << ": run through run-wine-tests";
    return port != nullptr ? port : "COM13";
}

// After every failure the Status group shows, under the status line, what went wrong and what
// to do, with the whole text also as the tip of both lines; the status line keeps its text.
TEST_F(CWindowTest, DetailLineSaysWhatWentWrongAndWhatToDo)
{
    std::ofstream("plain.txt") << "not a port";
    CComPort holder(PortFromRun("KORVEL_ECHO_PORT"));
    ASSERT_TRUE(holder.IsOpen());
    struct SCase {
        const char* shot;
        std::string port;
        int question;
        const char* status;
        std::vector<std::string> detailParts;   // in this order
    };
    const SCase cases[] = {
        {"detail-port-not-found",
         "COM13",
         IDYES,
         "Communication error 2!",
         {"Cannot open COM13", OpenFailureAdvice(EOpenFailureKind::kNotFound)}},
        {"detail-port-busy",
         PortFromRun("KORVEL_ECHO_PORT"),
         IDYES,
         "Communication error 2!",
         {"in use by another program", OpenFailureAdvice(EOpenFailureKind::kBusy)}},
        {"detail-not-a-port",
         "plain.txt",
         IDYES,
         "Communication error 2!",
         {"not a serial port", OpenFailureAdvice(EOpenFailureKind::kNotSerial)}},
        {"detail-read-back-differs",
         PortFromRun("KORVEL_SIM_SILENCED_PORT"),
         IDYES,
         "Communication error 15!",
         {FindFailureMeaning("Communication error 15!")->meaning,
          FindFailureMeaning("Communication error 15!")->advice}},
        {"detail-socket-road-declined",
         PortFromRun("KORVEL_SIM_SOCKET_PORT"),
         IDNO,
         "Connecting....",
         {kDeclinedSocketRoad.meaning, kDeclinedSocketRoad.advice}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.port);
        CUpdaterDlg dialog;
        const HWND window = dialog.Create();
        EXPECT_FALSE(IsWindowVisible(dialog.StatusDetail())) << "idle: no detail";
        const SPress press = PressUpdate(dialog, c.port, SPressSetup{c.question, {}});
        EXPECT_EQ(press.finalStatus, c.status);
        std::size_t from = 0;
        for (const std::string& part : c.detailParts) {
            const std::size_t at = press.detail.find(part, from);
            EXPECT_NE(at, std::string::npos) << "\"" << part << "\" in \"" << press.detail << "\"";
            from = at == std::string::npos ? from : at + part.size();
        }
        // Both lines take the mouse (a static control does only with SS_NOTIFY), so the tip shows.
        EXPECT_EQ(press.detailTip, press.detail);
        EXPECT_EQ(press.statusTip, press.detail);
        for (const HWND line : {dialog.GetDlgItem(kControlStatusLine), dialog.StatusDetail()}) {
            EXPECT_NE(GetWindowLongA(line, GWL_STYLE) & SS_NOTIFY, 0);
        }

        // Inside the group, below the status line and wholly readable; the button below it.
        const RECT line = InDialog(window, dialog.GetDlgItem(kControlStatusLine));
        const RECT detail = InDialog(window, dialog.StatusDetail());
        HWND statusGroup = nullptr;
        for (HWND child : Children(window)) {
            statusGroup = TextOf(child) == "Status" ? child : statusGroup;
        }
        const RECT group = InDialog(window, statusGroup);
        const RECT update = InDialog(window, dialog.GetDlgItem(kControlUpdate));
        RECT client{};
        GetClientRect(window, &client);
        EXPECT_GE(detail.top, line.bottom);
        EXPECT_LT(detail.bottom, group.bottom);
        EXPECT_GE(detail.bottom - detail.top, 2 * (line.bottom - line.top)) << "two lines or more";
        EXPECT_GE(update.top, group.bottom);
        EXPECT_LE(update.bottom, client.bottom);
        KeepWindowShot(c.shot, window);
        DestroyWindow(window);
    }
}

// The reason shows where the pointer rests: on the status line as on the detail line (a
// static control passes the mouse on to its tip only with SS_NOTIFY).
TEST_F(CWindowTest, TipShowsWhenThePointerRestsOnTheStatusLine)
{
    CUpdaterDlg dialog;
    const HWND window = dialog.Create();
    PressUpdate(dialog, "COM13");
    for (const HWND line : {dialog.GetDlgItem(kControlStatusLine), dialog.StatusDetail()}) {
        SCOPED_TRACE(TextOf(line));
        const auto waitForTip = [&](bool shown) {
            const auto deadline = std::chrono::steady_clock::now() + 5s;
            while ((IsWindowVisible(dialog.ToolTip()) != FALSE) != shown &&
                   std::chrono::steady_clock::now() < deadline) {
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
                Pump();
            }
            return (IsWindowVisible(dialog.ToolTip()) != FALSE) == shown;
        };
        SetCursorPos(0, 0);
        EXPECT_TRUE(waitForTip(false));
        const POINT middle = CentreOf(WindowRect(line));
        SetCursorPos(middle.x, middle.y);
        if (!waitForTip(true)) {
            ADD_FAILURE() << "no tip while the pointer rests on the line";
            continue;
        }
        TOOLINFOW shown{};
        shown.cbSize = sizeof shown;
        SendMessageW(dialog.ToolTip(), TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&shown));
        EXPECT_EQ(shown.uId, reinterpret_cast<UINT_PTR>(line));
        if (line == dialog.GetDlgItem(kControlStatusLine)) {
            KeepScreenShot("status-line-tip");
        }
    }
    SetCursorPos(0, 0);   // away from where the next tests' windows open
    DestroyWindow(window);
}

// During a press, whatever would close the window leaves it open and says why; the press
// clears what the last one left on the detail line, and ends with a detail of its own.
TEST_F(CWindowTest, RefusedCloseSaysWhy)
{
    CUpdaterDlg dialog;
    const HWND window = dialog.Create();
    PressUpdate(dialog, "COM13");
    ASSERT_TRUE(IsWindowVisible(dialog.StatusDetail()));

    struct SClose {
        const char* name;
        UINT message;
        WPARAM wParam;
    };
    const SClose closes[] = {
        {"close box, Alt+F4", WM_SYSCOMMAND, SC_CLOSE},
        {"Escape, Quit", WM_COMMAND, IDCANCEL},
        {"Enter, OK", WM_COMMAND, IDOK},
    };
    SPressSetup setup;
    setup.whileRunning = [&](CUpdaterDlg&) {
        EXPECT_FALSE(IsWindowVisible(dialog.StatusDetail())) << "the new press clears the detail";
        for (const SClose& close : closes) {
            SCOPED_TRACE(close.name);
            SetWindowTextA(dialog.StatusDetail(), "");
            SendMessageA(window, close.message, close.wParam, 0);
            EXPECT_TRUE(IsWindow(window));
            EXPECT_TRUE(dialog.IsPressRunning());
            EXPECT_EQ(ShownText(dialog.StatusDetail()), kCloseRefusedText);
        }
        KeepWindowShot("refused-close", window);
    };
    const SPress press = PressUpdate(dialog, PortFromRun("KORVEL_SIM_SILENT_PORT"), setup);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(press.finalStatus, "Unknown device state! Please check your hardware!");
    EXPECT_NE(press.detail.find("answered the state probe"), std::string::npos) << press.detail;
    DestroyWindow(window);
}

// A log-off or shutdown waits while a press runs (the silent programmer holds it for the
// reply timeout), and goes ahead once the window is idle.
TEST_F(CWindowTest, EndingTheSessionIsRefusedDuringAPress)
{
    CUpdaterDlg idle;
    const HWND window = idle.Create();
    EXPECT_NE(SendMessageA(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), 0);
    DestroyWindow(window);

    LRESULT duringPress = TRUE;
    SPressSetup setup;
    setup.whileRunning = [&](CUpdaterDlg& dialog) {
        ASSERT_TRUE(dialog.IsPressRunning());
        duringPress = SendMessageA(dialog.Window(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    };
    const SPress press = PressUpdate(PortFromRun("KORVEL_SIM_SILENT_PORT"), setup);
    EXPECT_EQ(duringPress, FALSE);
    EXPECT_EQ(press.finalStatus, "Unknown device state! Please check your hardware!");
}

// One bar for the whole road: it never falls back as one phase gives way to the next, names the
// phase it is in, and ends full.
void ExpectOneBarForTheWholeRoad(const SPress& press)
{
    ASSERT_TRUE(press.progressShown);
    for (std::size_t i = 1; i < press.barPositions.size(); ++i) {
        EXPECT_GE(press.barPositions[i], press.barPositions[i - 1]) << "sample " << i;
    }
    EXPECT_EQ(press.barPositions.back(), 1000);
    std::vector<std::string> phases;
    for (const std::string& text : press.barTexts) {
        const std::string phase = text.substr(0, text.find_first_of("0123456789") - 1);
        if (phases.empty() || phases.back() != phase) {
            phases.push_back(phase);
        }
    }
    EXPECT_GE(phases.size(), 2u) << "the bar's text names each phase";
}

// A completed road's bar stays at its end and says so; the demonstration line gave way to the
// press meanwhile.
void ExpectCompletedBar(const SPress& press)
{
    EXPECT_TRUE(press.progressShownAfter);
    EXPECT_EQ(press.barPositions.back(), 1000);
    EXPECT_EQ(press.barTextAfter, kRoadCompletedBarText);
    EXPECT_FALSE(press.demonstrationDuringPress);
}

TEST_F(CWindowTest, BootloaderRoadRunsWithTheWindowAlive)
{
    const char* port = std::getenv("KORVEL_SIM_BOOTLOADER_PORT");
    ASSERT_NE(port, nullptr) << "run through run-wine-tests";
    const SPress press = PressUpdate(
        port, SPressSetup{IDYES, {}, "bootloader-road-midway", "bootloader-road-completed"});
    EXPECT_EQ(press.finalStatus, "Upgrade completed!");
    EXPECT_TRUE(press.boxes.empty()) << press.boxes.front();
    EXPECT_EQ(press.detail, "");
    ExpectOneBarForTheWholeRoad(press);
    ExpectCompletedBar(press);
    EXPECT_LT(press.slowestAnswerMs, 1000);
}

TEST_F(CWindowTest, SocketRoadAsksThenProgramsTheChip)
{
    const char* port = std::getenv("KORVEL_SIM_SOCKET_PORT");
    ASSERT_NE(port, nullptr) << "run through run-wine-tests";
    const SPress press =
        PressUpdate(port, SPressSetup{IDYES, {}, "socket-road-midway", "socket-road-completed"});
    EXPECT_EQ(press.boxes,
              (std::vector<std::string>{
                  "Put PIC 18F252 in ZIP socket and remove ICSP jumper.",
                  "Upgrade completed! Remove power and put PIC18F252 in DIL socket."}));
    ExpectOneBarForTheWholeRoad(press);
    ExpectCompletedBar(press);
    // The status line reads "Current operation": the detail line keeps what to do next.
    EXPECT_EQ(press.finalStatus, "Current operation");
    EXPECT_EQ(press.detail, "Upgrade completed! Remove power and put PIC18F252 in DIL socket.");
    EXPECT_LT(press.slowestAnswerMs, 1000);
}

// Behind an FTDI adapter left at 16 ms the detail line says so once the press has chosen its
// road, with what it costs that road and where to change it; a road that completes leaves
// nothing there. On the socket road the note is there before the question's box, and beside it.
void ExpectSlowAdapterSaidForTheRoad(const char* portVariable, ERoad road, const char* shot,
                                     const char* boxShot)
{
    const char* port = PortFromRun(portVariable);
    const CFtdiKey key(port, 16);
    if (key.Error() != ERROR_SUCCESS) {
        GTEST_SKIP() << "cannot write HKLM here (error " << key.Error() << ")";
    }
    SPressSetup setup;
    setup.boxShot = boxShot;
    setup.midwayShot = shot;
    const SPress press = PressUpdate(port, setup);
    ASSERT_FALSE(press.detailsSeen.empty());
    EXPECT_EQ(press.detailsSeen.front(), AdapterLatencyNote(port, 16, road));
    EXPECT_NE(press.detailsSeen.front().find("Latency Timer"), std::string::npos);
    // No box stands over the note while it is shown (the socket road's question).
    for (const SShownBox& box : press.shownBoxes) {
        RECT overlap{};
        EXPECT_FALSE(IntersectRect(&overlap, &box.rect, &box.kept)) << box.text;
    }
    // The bootloader road says so on the status line, the socket road in the detail line.
    EXPECT_TRUE(press.finalStatus == "Upgrade completed!" ||
                press.detail.rfind("Upgrade completed!", 0) == 0)
        << press.finalStatus << " / " << press.detail;
}

TEST_F(CWindowTest, SlowAdapterIsSaidWithWhatItCostsTheBootloaderRoad)
{
    ExpectSlowAdapterSaidForTheRoad("KORVEL_SIM_BOOTLOADER_PORT", ERoad::kBootloader,
                                    "detail-adapter-latency", "");
}

// The socket road's question comes with the note already on the detail line, beside its box.
TEST_F(CWindowTest, SlowAdapterIsSaidWithWhatItCostsTheSocketRoadBeforeItsQuestion)
{
    ExpectSlowAdapterSaidForTheRoad("KORVEL_SIM_SOCKET_PORT", ERoad::kSocket,
                                    "detail-adapter-latency-socket", "question-adapter-latency");
}

// The window destroyed while the socket road's question waits, as a process ending under it
// destroys it: the box goes with its owner and gives no answer, which counts as No, and the
// press stops. The programmer (whose log lists what it served) hears nothing after the probe
// and the version query.
TEST_F(CWindowTest, AWindowGoneAtTheQuestionStartsNoRoad)
{
    const char* port = PortFromRun("KORVEL_SIM_ABANDONED_PORT");
    const char* logPath = std::getenv("KORVEL_SIM_ABANDONED_LOG");
    ASSERT_NE(logPath, nullptr) << "run through run-wine-tests";
    static HWND s_window = nullptr;
    auto dialog = std::make_unique<CUpdaterDlg>();
    s_window = dialog->Create();
    dialog->m_portName = port;
    // Runs inside the box's own message loop, on the window's thread; once, since the picture
    // takes messages (and so the timer's) while it waits for the display.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        const HWND box = FindWindowA(nullptr, AppTitle().c_str());
        if (box != nullptr && IsWindowVisible(box) && IsWindow(s_window)) {
            KillTimer(nullptr, id);
            KeepShot("question-before-the-window-goes", WindowRect(s_window));
            DestroyWindow(s_window);
        }
    });
    SendMessageA(s_window, WM_COMMAND, MAKEWPARAM(kControlUpdate, BN_CLICKED),
                 reinterpret_cast<LPARAM>(dialog->GetDlgItem(kControlUpdate)));
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (IsWindow(s_window) && std::chrono::steady_clock::now() < deadline) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Pump();
    }
    KillTimer(nullptr, timer);
    ASSERT_FALSE(IsWindow(s_window)) << "the question never showed";
    // The window's object stays a while, as a program's does while it ends: long enough for a
    // road that went ahead to have asked the programmer its version (500 ms after the answer).
    const auto kept = std::chrono::steady_clock::now() + 1500ms;
    while (std::chrono::steady_clock::now() < kept) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Pump();
    }
    dialog.reset();

    std::ifstream file(logPath);
    const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("korvel-sim: sv\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("korvel-sim: dv"), std::string::npos) << "the socket road went ahead:\n"
                                                             << log;
}

}   // namespace
