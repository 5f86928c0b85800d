#pragma once
// The About box: the program's icon, its version and the maker's notice.

#include "shell/qt/template_dialog.h"

class CAboutDlg final : public CTemplateDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* owner = nullptr);
};
