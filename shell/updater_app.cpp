#include "shell/updater_app.h"

#include "resources/resource_ids.h"
#include "shell/template_dialog.h"
#include "shell/updater_dlg.h"

CUpdaterApp::CUpdaterApp(int& argc, char** argv) : QApplication(argc, argv)
{
    // The launcher's name, so that desktops match the window to its icon and entry.
    setDesktopFileName(QStringLiteral("firmware_updater"));
    setWindowIcon(CTemplateDialog::LoadIconResource(kIconMain));
}

bool CUpdaterApp::InitInstance()
{
    CUpdaterDlg dialog;
    dialog.DoModal();
    return false;
}
