#include "shell/qt/updater_app.h"

#include <cstdio>

#include "resources/resource_ids.h"
#include "shell/qt/settings_folder.h"
#include "shell/qt/station_window.h"
#include "shell/qt/template_dialog.h"
#include "shell/qt/updater_dlg.h"

CUpdaterApp::CUpdaterApp(int& argc, char** argv) : QApplication(argc, argv)
{
    // The launcher's name, so that desktops match the window to its icon and entry.
    setDesktopFileName(QStringLiteral("org.korvel.FirmwareUpdater"));
    setWindowIcon(CTemplateDialog::LoadIconResource(kIconMain));
}

bool CUpdaterApp::InitInstance()
{
    // The desktop launcher asks for the per-user settings folder; from a terminal the settings
    // stay in the working directory. A folder that cannot be made leaves them there too.
    if (arguments().contains(QLatin1String(kUserSettingsOption))) {
        QString error;
        if (!EnterUserSettingsFolder(&error))
            std::fprintf(stderr, "firmware_updater: %s\n", qPrintable(error));
    }
    CUpdaterDlg dialog;
    dialog.DoModal();
    return false;
}

int CUpdaterApp::RunStation(SStationOptions options)
{
    // The station's own launcher, so that desktops match this window to it.
    setDesktopFileName(QStringLiteral("org.korvel.FirmwareUpdater.Station"));
    options.roadProgram = CStationWindow::RoadProgram();
    CStationWindow window(std::move(options));
    window.show();
    exec();
    return window.EndStation();
}
