/*
 * Stands in for the user and the serial ports while a window test runs. A timer looks for the
 * popup or modal window on top and queues a call to a handler, which records a message box and
 * clicks its answer, or dismisses a dialog or menu. All of this needs a running event loop, which
 * a modal window's own nested loop also provides. The started window installs its hook before it
 * initialises the dialog, so boxes opened during start-up are answered too.
 */
#include "shell_test_support.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <stdexcept>

#include "settings/settings_file.h"

std::vector<SPortEntry> CTestPortSignals::Ports() const
{
    std::vector<SPortEntry> ports = entries;
    for (const std::string& device : devices) {
        ports.push_back({.name = device, .device = device});
    }
    return ports;
}

std::string CTestPortSignals::DevicePath(const std::string& portName) const
{
    // The map wins even over a name beginning with '/'. Unmapped, "COM3" becomes
    // "/nonexistent/COM3".
    if (const auto found = mapped.find(portName); found != mapped.end()) {
        return found->second;
    }
    if (portName.starts_with('/')) {
        return portName;
    }
    return "/nonexistent/" + portName;
}

SShownBox DescribeBox(const QMessageBox& box)
{
    return {box.windowTitle(), box.text(), box.icon(), box.standardButtons()};
}

CModalWatcher::CModalWatcher(std::function<void(QWidget*)> handler) : m_handler(std::move(handler))
{
    connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
    m_timer.start(5);
}

void CModalWatcher::Poll()
{
    QWidget* shown = QApplication::activePopupWidget();
    if (shown == nullptr) {
        shown = QApplication::activeModalWidget();
    }
    if (shown == nullptr || !shown->isVisible()) {
        return;
    }
    // A destroyed window leaves a null pointer here, so a new one at the same address still counts
    // as new. One that is hidden and shown again is not handed over twice.
    std::erase_if(m_seen, [](const QPointer<QWidget>& seen) { return seen.isNull(); });
    for (const QPointer<QWidget>& seen : m_seen) {
        if (seen.data() == shown) {
            return;
        }
    }
    m_seen.emplace_back(shown);
    // Not from inside the timer: a handler that opens the next modal window runs a nested loop,
    // and Qt does not fire a timer again while its own slot is running.
    QMetaObject::invokeMethod(
        this,
        [this, window = QPointer<QWidget>(shown)] {
            // The window may be destroyed between the queueing and this call.
            if (window != nullptr) {
                m_handler(window);
            }
        },
        Qt::QueuedConnection);
}

CBoxAnswerer::CBoxAnswerer(QMessageBox::StandardButton answer)
    : m_watcher([this, answer](QWidget* shown) {
          // Tracked because onModal may delete the window, which would leave the raw pointer
          // dangling.
          QPointer<QWidget> window(shown);
          if (onModal) {
              onModal(shown);
          }
          // The test's own handler may have closed it already.
          if (window == nullptr || !window->isVisible()) {
              return;
          }
          if (auto* box = qobject_cast<QMessageBox*>(shown)) {
              boxes.push_back(DescribeBox(*box));
              QAbstractButton* button = box->button(answer);
              // A box offering neither the answer nor OK is recorded but stays open.
              if (button == nullptr) {
                  button = box->button(QMessageBox::Ok);
              }
              if (button != nullptr) {
                  button->click();
              }
          } else if (auto* dialog = qobject_cast<QDialog*>(shown)) {
              dialog->reject();
          } else if (auto* menu = qobject_cast<QMenu*>(shown)) {
              menu->close();
          }
      })
{}

CSettingsFolder::CSettingsFolder(const std::string& portName)
{
    Write(kSettingsFileName, "COM_PORT=" + portName);
}

SStartedWindow::SStartedWindow(QMessageBox::StandardButton answer)
    : answerer(answer), dialog(nullptr, std::make_shared<CTestPortSignals>())
{
    // During InitDialog the test's own onModal is still empty, so boxes opened there leave only
    // their entry in visibleAtBox.
    answerer.onModal = [this](QWidget* modal) {
        visibleAtBox.push_back(dialog.isVisible());
        if (onModal) {
            onModal(modal);
        }
    };
    dialog.InitDialog();
    dialog.show();
    dialog.activateWindow();
    // False if the window does not become active before Qt's default timeout; the test must check
    // it.
    active = QTest::qWaitForWindowActive(&dialog);
}

QPushButton* Button(CTemplateDialog& dialog, int id)
{
    return qobject_cast<QPushButton*>(dialog.GetDlgItem(id));
}
