#pragma once
// The main window: the port in use, the status line the update writes on, and the buttons OK
// (keep the port and leave), Quit, "COM Settings" and "U P D A T E". A press runs on a worker
// thread while the window keeps painting; it takes no input until the press ends.

#include <memory>
#include <string>

#include "serial/port_signals.h"
#include "services/press_record.h"
#include "services/press_worker.h"
#include "services/road_progress.h"
#include "settings/settings_file.h"
#include "shell/win32/demonstration_banner.h"
#include "shell/win32/template_dialog.h"
#include "shell/win32/tool_tip.h"
#include "update/update_procedure.h"

// Where a minimised window draws its icon: centred, by truncating division.
POINT MinimisedIconPosition(int clientWidth, int clientHeight, int iconWidth, int iconHeight);

class CUpdaterDlg final : public CTemplateDialog {
public:
    // `lines` reaches the ports for the port selection dialog; null takes the system's.
    explicit CUpdaterDlg(std::shared_ptr<const CPortSignals> lines = nullptr);
    ~CUpdaterDlg() override;

    // The window-menu command `command`; true when it was the About entry's (16 to 31).
    bool OnSysCommand(unsigned command);
    // How far the press's road has come, on the bar and its line.
    void ShowProgress(const SProgress& progress);
    void OnUpdate();
    void OnComSettings();
    bool LoadSettings();
    bool SaveSettings();

    bool IsPressRunning() const { return m_press != nullptr; }
    HWND ProgressBar() const { return m_progress; }
    HWND ProgressText() const { return m_progressText; }
    HWND ToolTip() const { return m_tip->Window(); }
    // The line under the status line that says what went wrong and what to do.
    HWND StatusDetail() const { return m_statusDetail; }
    // The line under the Status group that says the build carries the demonstration image;
    // shown while the window is idle, and only in such a build.
    HWND DemonstrationBanner() const
    {
        return m_demonstration ? m_demonstration->Window() : nullptr;
    }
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
    void ShowDemonstrationBanner(bool shown);
    // Everything the press has raised so far, in its order; its end ends the press.
    void ShowPressEvents();
    void EndPress(const SPressOutcome& outcome);
    // Shows `text` under the status line and as the tip of both lines; empty hides it.
    void ShowStatusDetail(const std::string& text);
    void LayOutStatusGroup();
    // During a press nothing closes the window; the detail line says why.
    void RefuseClose();
    void PaintMinimised();

    std::shared_ptr<const CPortSignals> m_lines;
    HICON m_icon;
    // The settings file as start-up read it, and whether a port was chosen in COM Settings
    // since: a file that was there but could not be read is replaced at OK only then.
    SSettingsRead m_settingsRead;
    bool m_portChosen = false;
    HWND m_statusLine = nullptr;
    HWND m_statusPicture = nullptr;
    HWND m_progress = nullptr;
    HWND m_progressText = nullptr;
    HWND m_statusDetail = nullptr;
    std::string m_detailText;
    std::unique_ptr<CDemonstrationBanner> m_demonstration;
    HWND m_statusGroup = nullptr;
    RECT m_statusGroupArea{};   // as the template places it; it grows below for the detail
    RECT m_updateArea{};
    int m_bottomMargin = 0;   // below the button, as the template has it
    std::unique_ptr<CToolTip> m_tip;
    std::unique_ptr<CPressWorker> m_press;   // while a press runs
    CPressRecord m_record;   // what the press showed, for the detail line; window thread only
    CRoadProgress m_road;    // window thread only
};
