#include "shell/qt/about_dlg.h"

#include "resources/resource_ids.h"

CAboutDlg::CAboutDlg(QWidget* owner) : CTemplateDialog(kDialogAbout, owner)
{
}
