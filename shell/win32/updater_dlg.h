#pragma once
// The main window: the port in use, the status line the update writes on, and the buttons OK
// (keep the port and leave), Quit, "COM Settings" and "U P D A T E". A press runs on a worker
// thread while the window keeps painting; it takes no input until the press ends.

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "shell/port_lines.h"
#include "shell/win32/template_dialog.h"
#include "shell/win32/tool_tip.h"
#include "shell/win32/window_front_end.h"
#include "update/update_procedure.h"

// Where a minimised window draws its icon: centred, by truncating division.
POINT MinimisedIconPosition(int clientWidth, int clientHeight, int iconWidth, int iconHeight);

class CUpdaterDlg final : public CTemplateDialog {
public:
    // `lines` reaches the ports for the port selection dialog; null takes the system's.
    explicit CUpdaterDlg(std::shared_ptr<const CPortLines> lines = nullptr);
    ~CUpdaterDlg() override;

    // The window-menu command `command`; true when it was the About entry's (16 to 31).
    bool OnSysCommand(unsigned command);
    void OnUpdate();
    void OnComSettings();
    bool LoadSettings();
    bool SaveSettings();

    bool IsPressRunning() const { return m_press.joinable(); }
    HWND ProgressBar() const { return m_progress; }
    HWND ToolTip() const { return m_tip->Window(); }
    HICON Icon() const { return m_icon; }

    std::string m_portName;

protected:
    BOOL OnInitDialog() override;
    void OnCommand(int id, int notification) override;
    void OnOK() override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) override;

private:
    void AppendAboutEntry();
    void CreateProgress();
    void ShowProgress(const SProgress& progress);
    void EndPress();
    void PaintMinimised();
    void DescribeOpenFailure(const SPressOutcome& outcome);

    std::shared_ptr<const CPortLines> m_lines;
    HICON m_icon;
    HWND m_statusLine = nullptr;
    HWND m_statusPicture = nullptr;
    HWND m_progress = nullptr;
    HWND m_progressText = nullptr;
    std::unique_ptr<CToolTip> m_tip;
    std::unique_ptr<CWindowFrontEnd> m_frontEnd;
    CFrontEnd* m_previousFrontEnd = nullptr;
    std::unique_ptr<CWindowStatusLine> m_statusWindow;
    std::thread m_press;
    SPressOutcome m_outcome;
    EPhase m_phase = EPhase::kFlashWrite;
    std::chrono::steady_clock::time_point m_phaseStart;
};
