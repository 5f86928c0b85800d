/*
 * Drives the updater window through one press of its update button and records what it showed,
 * with helpers that read controls, rectangles and tooltips. Three threads take part in a press:
 * the caller's runs the message loop and samples the window, a watcher finds and answers message
 * boxes, and a prober times how quickly the window replies. The watcher has to exist before the
 * click. The list of boxes is read only after its thread has been joined, and the prober is joined
 * before its timing is copied.
 */
#include "tests/windows/shell_test_support.h"

#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iterator>

#include "resources/resource_ids.h"
#include "shell/win32/app_message_box.h"
#include "tests/windows/window_tools.h"

using namespace std::chrono_literals;

std::string ClassOf(HWND window)
{
    // Zero-filled, so a failed call gives an empty name; one longer than 63 characters is cut.
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    std::string lower(name);
    for (char& letter : lower) {
        // The cast to unsigned char matters: tolower is undefined for negative values, which a
        // plain char above 127 can be.
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    }
    return lower;
}

// Direct children only, in z-order from the top; controls nested inside another child are not
// listed.
std::vector<HWND> Children(HWND dialog)
{
    std::vector<HWND> children;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    return children;
}

HWND ChildByText(HWND dialog, const std::string& text)
{
    for (HWND child : Children(dialog)) {
        if (TextOf(child) == text) {
            return child;
        }
    }
    return nullptr;
}

POINT CentreOf(const RECT& rect)
{
    // Integer division drops the half: edges 10 and 15 give 12, not 12.5.
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

RECT WindowRect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

void ExpectCentredOn(const RECT& inner, const RECT& outer)
{
    // The trace adds both rectangles to a failure of either check below, which alone would print
    // just one coordinate.
    SCOPED_TRACE("placed at " + std::to_string(inner.left) + "," + std::to_string(inner.top) + " " +
                 std::to_string(inner.right - inner.left) + "x" +
                 std::to_string(inner.bottom - inner.top) + " over " + std::to_string(outer.left) +
                 "," + std::to_string(outer.top) + " " + std::to_string(outer.right - outer.left) +
                 "x" + std::to_string(outer.bottom - outer.top));
    EXPECT_NEAR(CentreOf(inner).x, CentreOf(outer).x, 2);
    EXPECT_NEAR(CentreOf(inner).y, CentreOf(outer).y, 2);
}

std::string TipOf(HWND tooltip, HWND owner, HWND control)
{
    wchar_t text[1024] = {};
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = owner;
    // The tooltip looks a tool up by the pair of owner window and id, so this matches tools
    // registered with the control's handle as their id.
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text;
    SendMessageW(tooltip, TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
    char narrow[2048] = {};
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
    return narrow;
}

// Runs on m_thread, which is declared last in the class so that every member used here is
// constructed before the thread starts.
void CBoxAnswerer::Watch()
{
    while (!m_stop) {
        const HWND box = FindWindowA(nullptr, m_title.c_str());
        if (box != nullptr && IsWindowVisible(box)) {
            std::this_thread::sleep_for(100ms);   // placed just after it initialises
            const HWND ok = GetDlgItem(box, IDOK);
            SShownBox shown{"", WindowRect(box), GetWindow(box, GW_OWNER),
                            ok != nullptr && IsWindowVisible(ok) ? WindowRect(ok) : RECT{}};
            // Read once, so the visibility check and the measurement use the same handle even if
            // KeepClearOf changes it meanwhile.
            const HWND kept = m_kept;
            if (kept != nullptr && IsWindowVisible(kept)) {
                shown.kept = WindowRect(kept);
            }
            for (HWND child : Children(box)) {
                const std::string text = TextOf(child);
                // The longest static text is taken as the message; on a tie the first one stays.
                if (ClassOf(child) == "static" && text.size() > shown.text.size()) {
                    shown.text = text;
                }
            }
            m_boxes.push_back(shown);
            if (!m_shot.empty()) {
                const std::size_t count = m_boxes.size();
                // The first shot keeps the plain name, the second gets "2" appended, the third
                // "3".
                KeepScreenShot(m_shot + (count > 1 ? std::to_string(count) : ""));
            }
            // Every box but the question has only OK.
            const bool hasYes = GetDlgItem(box, IDYES) != nullptr;
            // Posted rather than sent, so the watcher does not wait inside whatever the box's
            // owner does with the answer.
            PostMessageA(box, WM_COMMAND, hasYes ? m_question : m_command, 0);
            ++m_answered;
            // Until the box is gone FindWindowA would find it again, and it would be recorded and
            // answered twice.
            while (!m_stop && IsWindow(box)) {
                std::this_thread::sleep_for(10ms);
            }
        }
        std::this_thread::sleep_for(20ms);
    }
}

std::string ShownText(HWND control)
{
    return IsWindowVisible(control) ? TextOf(control) : "";
}

SPress PressUpdate(CUpdaterDlg& dialog, const std::string& portName, const SPressSetup& setup)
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
            // WM_NULL does nothing, but the reply comes only when the window's thread handles
            // messages, so the round trip shows how long that thread was busy. The timeout caps
            // one wait at about five seconds.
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
    // Waiting at most 100 ms per round keeps the samples coming when no message arrives. After 180
    // seconds the loop gives up, and the results below describe a press that may still be running.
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
        // Only repeats in a row are dropped: A, A, B, A is kept as A, B, A.
        if (!detail.empty() && (press.detailsSeen.empty() || press.detailsSeen.back() != detail)) {
            press.detailsSeen.push_back(detail);
        }
        // The running state is asked again because the messages just dispatched may have ended the
        // press.
        press.demonstrationDuringPress =
            press.demonstrationDuringPress ||
            (dialog.IsPressRunning() && IsWindowVisible(dialog.DemonstrationBanner()));
        if (IsWindowVisible(dialog.ProgressBar())) {
            press.progressShown = true;
            sampleBar();
            press.barTexts.push_back(TextOf(dialog.ProgressText()));
            // Positions are in thousandths, so 500 is the middle; the sample just pushed is the
            // one compared.
            if (setup.midwayShot != nullptr && !midwayKept && press.barPositions.back() >= 500) {
                KeepWindowShot(setup.midwayShot, window);
                midwayKept = true;
            }
        }
    }
    Pump();
    // This extra sample has no matching text, so barPositions ends one longer than barTexts.
    if (press.progressShown) {
        sampleBar();   // where the bar stood as the road ended
    }
    running = false;
    prober.join();
    press.finalStatus = TextOf(dialog.GetDlgItem(kControlStatusLine));
    press.statusTip = TipOf(dialog.ToolTip(), window, dialog.GetDlgItem(kControlStatusLine));
    press.detail = ShownText(dialog.StatusDetail());
    press.detailTip = TipOf(dialog.ToolTip(), window, dialog.StatusDetail());
    // Boxes() stops the watcher, so a box opened after this line gets no answer.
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

SPress PressUpdate(const std::string& portName, const SPressSetup& setup)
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
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value;
    // the test is marked failed and goes on with the fallback port.
    EXPECT_NE(port, nullptr) << variable << ": run through run-wine-tests";
    return port != nullptr ? port : "COM13";
}
