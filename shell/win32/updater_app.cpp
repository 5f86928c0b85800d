#include "shell/win32/updater_app.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commctrl.h>

#include "shell/win32/station_window.h"
#include "shell/win32/updater_dlg.h"
#include "shell/win32/windows_api.h"

CUpdaterApp theApp;

void CUpdaterApp::InitCommonControls()
{
    // The progress bars and the status line's tooltip are common controls.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS |
                                                       ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
}

bool CUpdaterApp::InitInstance()
{
    InitCommonControls();
    CUpdaterDlg dialog;
    dialog.DoModal(nullptr);
    return false;
}

int CUpdaterApp::RunStation(SStationOptions options)
{
    InitCommonControls();
    CStationWindow window(std::move(options));
    window.Create();
    return window.Run();
}
