#pragma once
// Helpers of the window tests: ports that lead nowhere (or to a pty), and a watcher that answers
// the boxes and dialogs a window opens.

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "serial/port_lines.h"

// COMn and every other bare name lead to a path that does not exist, unless mapped; names
// beginning with '/' stand for themselves. The tests never reach a real port.
class CTestPortLines final : public CPortLines {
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
