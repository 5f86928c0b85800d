#pragma once
// What the main window's and its dialogs' tests share: finding a dialog's controls, a folder of
// its own holding the settings file, a watcher that answers the boxes a window opens, and one
// press of "U P D A T E" with what the window showed while it ran.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "settings/settings_file.h"
#include "shell/win32/updater_dlg.h"
#include "tests/windows/current_folder.h"

// A window's class name in lower case: the platform spells some of its own classes either way.
std::string ClassOf(HWND window);
std::vector<HWND> Children(HWND dialog);
// The first of `dialog`'s controls that reads `text`; null when none does.
HWND ChildByText(HWND dialog, const std::string& text);
POINT CentreOf(const RECT& rect);
RECT WindowRect(HWND window);
// Within two pixels: halving an odd difference may round either way.
void ExpectCentredOn(const RECT& inner, const RECT& outer);

// The tip text of `control` in `tooltip`; empty when it has none. Asked in wide characters: the
// narrow question answers at most 80 bytes.
std::string TipOf(HWND tooltip, HWND owner, HWND control);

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

    void Watch();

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

std::string ShownText(HWND control);
// The press on `dialog`'s window, which stays; or on a window of its own, destroyed after.
SPress PressUpdate(CUpdaterDlg& dialog, const std::string& portName, const SPressSetup& setup = {});
SPress PressUpdate(const std::string& portName, const SPressSetup& setup = {});
// The COM port run-wine-tests names in `variable`; a port that does not exist (and a failure)
// when the program runs on its own.
const char* PortFromRun(const char* variable);
