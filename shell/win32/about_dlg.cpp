#include "shell/win32/about_dlg.h"

#include "resources/resource_ids.h"

CAboutDlg::CAboutDlg() : CTemplateDialog(kDialogAbout) {}
