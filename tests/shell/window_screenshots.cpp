// Not a test: writes a picture of each window to the folder given on the command line, for
// looking at the layout (offscreen or under Xvfb). Run from a folder without settings file and
// the default box is pictured too.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

#include "resources/resource_ids.h"
#include "shell/about_dlg.h"
#include "shell/port_settings_dlg.h"
#include "shell/port_status_dlg.h"
#include "shell/press_progress.h"
#include "shell/updater_dlg.h"

namespace {

// Every port name leads nowhere: the pictures never touch a real port.
class CNoPorts final : public CPortLines {
public:
    std::string DevicePath(const std::string& name) const override { return "/nonexistent/" + name; }
    std::vector<std::string> PresentDevices() const override
    {
        return {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "/dev/ttyACM0"};
    }
};

void Save(QWidget& window, const QString& folder, const QString& name)
{
    window.show();
    QApplication::processEvents();
    window.grab().save(QDir(folder).filePath(name + ".png"));
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    auto lines = std::make_shared<const CNoPorts>();

    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(top); box != nullptr && box->isVisible()) {
                Save(*box, folder, "settings-box");
                box->accept();
            }
        }
    });
    CUpdaterDlg updater(nullptr, lines);
    updater.InitDialog();
    Save(updater, folder, "main-window");

    updater.Progress()->Report({EPhase::kFlashWrite, 100, 256});
    updater.StatusLine()->SetWindowText("Device could not be updated any more! Max update num reached!");
    Save(updater, folder, "main-window-progress");

    CAboutDlg about(&updater);
    Save(about, folder, "about-box");

    CPortSettingsDlg ports(&updater, lines);
    ports.m_portName = "COM3";
    ports.InitDialog();
    Save(ports, folder, "port-settings");

    SLineState state;
    state.device = "/dev/ttyUSB0";
    state.baudRate = 19200;
    state.waitsForCts = true;
    state.modemLinesKnown = true;
    state.dtr = state.rts = true;
    CPortStatusDlg status(QStringLiteral("COM3"), state, &ports);
    Save(status, folder, "port-status");
    return 0;
}
