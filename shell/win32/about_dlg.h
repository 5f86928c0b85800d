#pragma once
// The About box: the program's icon, its version and the maker's notice; OK closes it. A build
// that carries the demonstration image says so below the notice.

#include <memory>

#include "shell/win32/demonstration_banner.h"
#include "shell/win32/template_dialog.h"

class CAboutDlg final : public CTemplateDialog {
public:
    CAboutDlg();
    ~CAboutDlg() override;

protected:
    BOOL OnInitDialog() override;

private:
    std::unique_ptr<CDemonstrationBanner> m_demonstration;
};
