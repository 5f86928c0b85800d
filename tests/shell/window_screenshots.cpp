// Not a test: writes a picture of each window to the folder given on the command line, for
// looking at the layout (offscreen or under Xvfb). Run from a folder without settings file and
// the default box is pictured too. Presses go to a simulated programmer on a pty or to ports
// that do not exist: the pictures never touch a real port.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <set>

#include "image/firmware_image.h"
#include "resources/resource_ids.h"
#include "shell/qt/about_dlg.h"
#include "shell/qt/port_settings_dlg.h"
#include "shell/qt/port_status_dlg.h"
#include "shell/qt/press_progress.h"
#include "shell/qt/updater_dlg.h"
#include "sim/pty_host.h"

namespace {

// Every port name leads nowhere; the list is a machine's with its console on COM1.
class CNoPorts final : public CPortSignals {
public:
    std::string DevicePath(const std::string& name) const override
    {
        return "/nonexistent/" + name;
    }
    std::vector<SPortEntry> Ports() const override
    {
        return {{.name = "COM1", .device = "/dev/ttyS0", .refusal = EOpenFailureKind::kConsole},
                {.name = "COM2", .device = "/dev/ttyS1"},
                {.name = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                 .device = "/dev/ttyUSB0",
                 .description = "FT232R USB UART A50285BI",
                 .usbId = "0403:6001"},
                {.name = "/dev/ttyACM0",
                 .device = "/dev/ttyACM0",
                 .description = "Arduino Uno 7523",
                 .usbId = "2341:0043"}};
    }
};

QString g_folder;

void Save(QWidget& window, const QString& name)
{
    window.show();
    QApplication::processEvents();
    window.grab().save(QDir(g_folder).filePath(name + ".png"));
}

// Each message box that shows is pictured under the next name of `names`, then answered.
class CBoxCamera {
public:
    explicit CBoxCamera(QStringList names) : m_names(std::move(names))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(20);
    }

private:
    void Poll()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (box == nullptr || !box->isVisible() || m_seen.count(box) != 0) {
                continue;
            }
            m_seen.insert(box);
            Save(*box, m_names.isEmpty() ? QStringLiteral("box") : m_names.takeFirst());
            // Yes to the socket road's question, OK to everything else.
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            if (yes != nullptr) {
                yes->click();
            } else {
                box->accept();
            }
        }
    }

    QStringList m_names;
    std::set<QWidget*> m_seen;
    QTimer m_timer;
};

// One press of "U P D A T E" on `portName`; `during` runs while it is under way.
void Press(CUpdaterDlg& updater, const std::string& portName,
           const std::function<void()>& during = {})
{
    updater.m_portName = portName;
    QEventLoop ended;
    const auto connection =
        QObject::connect(&updater, &CUpdaterDlg::PressFinished, &ended, &QEventLoop::quit);
    updater.OnUpdate();
    if (during) {
        QTimer::singleShot(6000, during);
    }
    ended.exec();
    QObject::disconnect(connection);
}

}   // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    g_folder =
        QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".")).absolutePath();
    auto lines = std::make_shared<const CNoPorts>();
    CBoxCamera camera({"settings-box", "road-failure-box", "socket-question-box",
                       "socket-closing-box", "save-failed-box"});

    CUpdaterDlg updater(nullptr, lines);
    updater.InitDialog();
    Save(updater, "main-window");

    Press(updater, "/nonexistent/ttyUSB0");
    Save(updater, "main-window-open-failure");

    SSimConfig config;
    SFaultRule rule;
    std::string error;
    ParseFaultRule("corrupt@flash-verify:100", &rule, &error);
    config.faults.push_back(rule);
    CProgrammerModel model(config);
    CPtyHost host(model, SPtyHostOptions{true, {}});   // paced: the bar and its time left show
    host.Start(&error);
    Press(updater, host.SlavePath(), [&] {
        Save(updater, "main-window-progress");
        updater.close();   // refused while the road runs, and says why
        Save(updater, "main-window-refused-close");
    });
    Save(updater, "main-window-road-failure");
    host.Stop();

    // Both roads to their end, unpaced: the bar stays at 100 %, the socket road's closing
    // instruction stays under "Current operation".
    for (const auto& [version, name] : {std::pair{130u, "main-window-completed"},
                                        std::pair{120u, "main-window-socket-completed"}}) {
        SSimConfig road;
        road.firmwareVersion = version;
        CProgrammerModel programmer(road);
        CPtyHost line(programmer, SPtyHostOptions{false, {}});
        line.Start(&error);
        Press(updater, line.SlavePath());
        Save(updater, name);
        line.Stop();
    }

    CAboutDlg about(&updater);
    Save(about, "about-box");

    CPortSettingsDlg ports(&updater, lines);
    ports.m_portName = "COM3";
    ports.InitDialog();
    Save(ports, "port-settings");
    auto* portList = qobject_cast<QComboBox*>(ports.GetDlgItem(kControlPortList));
    portList->showPopup();
    QApplication::processEvents();
    portList->view()->window()->grab().save(
        QDir(g_folder).filePath("port-settings-named-list.png"));
    portList->hidePopup();
    // "Status ..." on a port that does not open: the reason, under the buttons.
    qobject_cast<QPushButton*>(ports.GetDlgItem(kControlPortStatus))->click();
    Save(ports, "port-settings-status-refused");

    // A stored name that is none of the entries: shown as one of its own, elided in the box.
    CPortSettingsDlg unlisted(&updater, lines);
    unlisted.m_portName =
        "/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller_D-if00-port0";
    unlisted.InitDialog();
    Save(unlisted, "port-settings-unlisted");
    auto* list = qobject_cast<QComboBox*>(unlisted.GetDlgItem(kControlPortList));
    list->showPopup();
    QApplication::processEvents();
    list->view()->window()->grab().save(QDir(g_folder).filePath("port-settings-list.png"));
    list->hidePopup();

    SLineState state;
    state.device = "/dev/ttyUSB0";
    state.baudRate = 19200;
    state.waitsForCts = true;
    state.modemSignalsKnown = true;
    state.dtr = state.rts = true;
    CPortStatusDlg status(QStringLiteral("COM3"), state, &ports);
    Save(status, "port-status");

    // A settings file that cannot be written: OK says where it would have been.
    QTemporaryDir unwritable;
    QDir(unwritable.path()).mkdir(QStringLiteral("firmware_updater.ini"));
    QDir::setCurrent(unwritable.path());
    updater.m_portName = "COM3";
    qobject_cast<QPushButton*>(updater.GetDlgItem(kControlOk))->click();
    return 0;
}
