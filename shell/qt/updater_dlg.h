#pragma once
// The main window: the port in use, the status line the update writes on, and the buttons
// OK (keep the port and leave), Quit, "COM Settings" and "U P D A T E".

#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <memory>
#include <string>

#include "serial/port_signals.h"
#include "services/press_record.h"
#include "settings/settings_file.h"
#include "shell/qt/template_dialog.h"
#include "update/update_procedure.h"

class CPressProgress;
class CQtPressWorker;
class QGroupBox;
class QMessageBox;
class QShortcut;

class CUpdaterDlg final : public CTemplateDialog {
    Q_OBJECT

public:
    // `lines` reaches the ports for the port selection dialog; null takes the system's.
    explicit CUpdaterDlg(QWidget* owner = nullptr,
                         std::shared_ptr<const CPortSignals> lines = nullptr);
    ~CUpdaterDlg() override;

    // The window-menu command `command`; the About entry's is 16.
    void OnSysCommand(unsigned command);
    void OnUpdate();
    void OnComSettings();
    void OnHelp();

    bool LoadSettings();
    bool SaveSettings();

    bool IsPressRunning() const { return m_press != nullptr; }
    CPressProgress* Progress() const { return m_progress; }
    // The line under the status line that says what went wrong and what to do.
    QLabel* StatusDetail() const { return m_statusDetail; }
    // The line under the Status group that says the build carries the demonstration image;
    // shown while the window is idle, and only in such a build.
    QLabel* DemonstrationBanner() const { return m_demonstrationBanner; }

    std::string m_portName;

signals:
    // A press of "U P D A T E" has ended and the window takes input again.
    void PressFinished(const SPressOutcome& outcome);
    // A text reached the status line.
    void StatusTextShown(const QString& text);

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowStatusText(const QString& text);
    // The press asks: the box shows without waiting, and its answer goes back to the press.
    void OpenPressBox(const QString& text, unsigned style);
    // Shows `text` under the status line, or hides the line when it is empty.
    void ShowStatusDetail(const QString& text);
    // Places the status line, the picture or the bar, and the detail line in the Status group,
    // which grows (and the window with it) while the detail needs more room.
    void LayOutStatusGroup();
    void EndPress(const SPressOutcome& outcome);
    // During a press nothing closes the window; the detail line says why.
    void RefuseClose();
    bool ClosesTheWindow(QObject* watched, QEvent* event) const;

    QLabel* m_statusLine;
    QRect m_statusLineArea;   // the template's one line; longer texts wrap below it
    QLabel* m_statusPicture;
    QLabel* m_statusDetail;
    QLabel* m_demonstrationBanner;
    QGroupBox* m_statusGroup;
    QRect m_statusGroupArea;   // the template's group; it grows below for the detail line
    QIcon m_icon;
    CPressProgress* m_progress;
    QShortcut* m_help;
    std::shared_ptr<const CPortSignals> m_lines;
    CPressRecord m_record;   // what the press showed, for the detail line; window thread only
    std::unique_ptr<CQtPressWorker> m_press;   // while a press runs
    QPointer<QMessageBox> m_pressBox;          // the press's box while it waits for an answer
    // The settings file as start-up read it, and whether a port was chosen in COM Settings
    // since: a file that was there but could not be read is replaced at OK only then.
    SSettingsRead m_settingsRead;
    bool m_portChosen = false;
};
