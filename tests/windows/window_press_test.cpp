// What the main window says while and after a press, under Wine: the detail line under the
// status line with what went wrong and what to do, its tip, the closes and the session's end
// that a running press refuses. The ports come from run-wine-tests: KORVEL_ECHO_PORT (held
// here, so busy), KORVEL_SIM_SILENT_PORT (a programmer that answers nothing),
// KORVEL_SIM_SILENCED_PORT (one that goes silent during the program-memory read-back) and
// KORVEL_SIM_SOCKET_PORT (whose question is answered No).

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "resources/resource_ids.h"
#include "serial/com_port.h"
#include "services/failure_meanings.h"
#include "services/open_failure_words.h"
#include "services/window_texts.h"
#include "shell/win32/updater_dlg.h"
#include "tests/windows/shell_test_support.h"
#include "tests/windows/window_tools.h"

namespace {

using namespace std::chrono_literals;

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
        const RECT line = PlaceIn(window, dialog.GetDlgItem(kControlStatusLine));
        const RECT detail = PlaceIn(window, dialog.StatusDetail());
        const RECT group = PlaceIn(window, ChildByText(window, "Status"));
        const RECT update = PlaceIn(window, dialog.GetDlgItem(kControlUpdate));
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
            return PumpUntil([&] { return (IsWindowVisible(dialog.ToolTip()) != FALSE) == shown; },
                             5s);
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

}   // namespace
