#pragma once
// The About box: the program's icon, its version and the maker's notice; OK closes it.

#include "shell/win32/template_dialog.h"

class CAboutDlg final : public CTemplateDialog {
public:
    CAboutDlg();
};
