// The port selection dialog ("Settings") under Wine: the stored name found in its list, long
// names elided and tipped, the fixed line state put on the chosen port, "Status ..." with the
// platform's configuration dialog, and Device Manager's names for the entries. The echo
// partner's COM port comes from KORVEL_ECHO_PORT.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "resources/resource_ids.h"
#include "serial/com_port.h"
#include "serial/port_signals.h"
#include "shell/win32/elided_text.h"
#include "shell/win32/port_settings_dlg.h"
#include "tests/windows/shell_test_support.h"
#include "tests/windows/window_tools.h"

namespace {

using namespace std::chrono_literals;

// Records which ports the port selection dialog reaches for, and sends it to none.
class CRecordedSignals final : public CPortSignals {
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
        auto lines = std::make_shared<CRecordedSignals>();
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
        CPortSettingsDlg dialog(std::make_shared<CRecordedSignals>());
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
    auto lines = std::make_shared<CRecordedSignals>();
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
    class CFriendlySignals final : public CPortSignals {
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
    CPortSettingsDlg dialog(std::make_shared<CFriendlySignals>());
    dialog.m_portName = "com14";
    const HWND window = dialog.Create();
    const HWND list = dialog.GetDlgItem(kControlPortList);
    ASSERT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 10);
    EXPECT_EQ(ListEntryText(list, 0), "Communications Port - COM1");
    EXPECT_EQ(ListEntryText(list, 9), "USB Serial Port - COM14");
    EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 9);
    EXPECT_EQ(TipOf(ToolTipOf(window), window, list), "COM14 (\\\\.\\COM14)");

    const HWND label = ChildByText(window, "COM Port:");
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
    EXPECT_TRUE(CPortSignals().ApplyFixedState(port, [](const SLineState& state) {
        EXPECT_EQ(state.baudRate, 19200);
        EXPECT_EQ(state.dataBits, 8);
        EXPECT_EQ(state.parity, 'N');
        EXPECT_EQ(state.stopBits, 1);
        EXPECT_TRUE(state.waitsForCts);
    }));
    EXPECT_FALSE(CPortSignals().ApplyFixedState("COM99"));
}

}   // namespace
