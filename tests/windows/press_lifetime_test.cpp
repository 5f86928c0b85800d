// The main window gone in the middle of a press, under Wine: destroyed while the socket road's
// question waits, against the programmer on KORVEL_SIM_ABANDONED_PORT, whose log
// (KORVEL_SIM_ABANDONED_LOG) says what it served.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "resources/resource_ids.h"
#include "shell/win32/app_message_box.h"
#include "shell/win32/updater_dlg.h"
#include "tests/windows/shell_test_support.h"
#include "tests/windows/window_tools.h"

namespace {

using namespace std::chrono_literals;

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
    PumpUntil([] { return !IsWindow(s_window); }, 60s);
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
