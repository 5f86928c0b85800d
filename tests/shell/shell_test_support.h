#pragma once
// Helpers of the window tests: ports that lead nowhere (or to a pty), a watcher that answers
// the boxes and dialogs a window opens, and the main window started as a user starts it.

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "serial/port_signals.h"
#include "shell/qt/updater_dlg.h"
#include "tests/support/scratch_folder.h"

// COMn and every other bare name lead to a path that does not exist, unless mapped; names
// beginning with '/' stand for themselves. The tests never reach a real port.
class CTestPortSignals final : public CPortSignals {
public:
    std::string DevicePath(const std::string& portName) const override;
    // `entries` as they are, then each of `devices` as a port with nothing more to say.
    std::vector<SPortEntry> Ports() const override;

    std::map<std::string, std::string> mapped;
    std::vector<SPortEntry> entries;
    std::vector<std::string> devices;
};

struct SShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};
SShownBox DescribeBox(const QMessageBox& box);

// Hands every modal window (and popup menu) to `handler` once, as soon as it shows.
class CModalWatcher : public QObject {
public:
    explicit CModalWatcher(std::function<void(QWidget*)> handler);

private:
    void Poll();

    std::function<void(QWidget*)> m_handler;
    std::vector<QPointer<QWidget>> m_seen;
    QTimer m_timer;
};

// Answers message boxes: records each one and clicks `answer` where the box offers it, else
// OK. Other modal windows are closed with reject, popup menus are closed; whatever `onModal`
// has closed already is left alone.
class CBoxAnswerer {
public:
    explicit CBoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Yes);
    std::vector<SShownBox> boxes;
    std::function<void(QWidget*)> onModal;   // called before the answer; may record state

private:
    CModalWatcher m_watcher;
};

// A scratch working folder whose settings file names `portName`, as a user's would: a window
// started in it takes that port, without the default box.
class CSettingsFolder : public CWorkingFolder {
public:
    explicit CSettingsFolder(const std::string& portName);
};

// The main window started in the working folder as it stands, on the ports of CTestPortSignals,
// its boxes answered with `answer`; shown and active (shortcuts such as F1 go to the active
// window only).
struct SStartedWindow {
    explicit SStartedWindow(QMessageBox::StandardButton answer = QMessageBox::Yes);

    CBoxAnswerer answerer;
    bool active = false;
    std::vector<bool> visibleAtBox;          // whether the window showed, at each modal window
    std::function<void(QWidget*)> onModal;   // the test's own look at each modal window
    CUpdaterDlg dialog;
};

// The push button numbered `id` in the window's template.
QPushButton* Button(CTemplateDialog& dialog, int id);
