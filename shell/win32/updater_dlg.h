#pragma once
// The main window: the port in use, the status line the update writes on, and the buttons OK
// (keep the port and leave), Quit, "COM Settings" and "U P D A T E". A press runs on a worker
// thread while the window keeps painting; it takes no input until the press ends.

#include <memory>
#include <string>
#include <thread>

#include "services/press_record.h"
#include "services/road_progress.h"
#include "serial/port_lines.h"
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
    HWND ProgressText() const { return m_progressText; }
    HWND ToolTip() const { return m_tip->Window(); }
    // The line under the status line that says what went wrong and what to do.
    HWND StatusDetail() const { return m_statusDetail; }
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
    // Shows `text` under the status line and as the tip of both lines; empty hides it.
    void ShowStatusDetail(const std::string& text);
    void LayOutStatusGroup();
    // During a press nothing closes the window; the detail line says why.
    void RefuseClose();
    void PaintMinimised();

    std::shared_ptr<const CPortLines> m_lines;
    HICON m_icon;
    HWND m_statusLine = nullptr;
    HWND m_statusPicture = nullptr;
    HWND m_progress = nullptr;
    HWND m_progressText = nullptr;
    HWND m_statusDetail = nullptr;
    std::string m_detailText;
    HWND m_statusGroup = nullptr;
    RECT m_statusGroupArea{};   // as the template places it; it grows below for the detail
    RECT m_updateArea{};
    int m_bottomMargin = 0;     // below the button, as the template has it
    std::unique_ptr<CToolTip> m_tip;
    std::unique_ptr<CWindowFrontEnd> m_frontEnd;
    CFrontEnd* m_previousFrontEnd = nullptr;
    std::unique_ptr<CWindowStatusLine> m_statusWindow;
    std::thread m_press;
    SPressOutcome m_outcome;
    CPressRecord m_record;   // what the press showed, for the detail line; window thread only
    CRoadProgress m_road;    // window thread only
};
