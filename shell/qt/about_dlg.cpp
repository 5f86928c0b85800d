#include "shell/qt/about_dlg.h"

#include <QLabel>
#include <algorithm>

#include "resources/resource_ids.h"
#include "shell/qt/demonstration_banner.h"

namespace {

// Below the notice line, as wide as the box allows (dialog units).
constexpr int kDemonstrationX = 40, kDemonstrationY = 40, kDemonstrationRight = 228;
constexpr int kBottomMargin = 7;

}   // namespace

CAboutDlg::CAboutDlg(QWidget* owner) : CTemplateDialog(kDialogAbout, owner)
{
    QLabel* line = NewDemonstrationBanner(this, Qt::AlignLeft);
    if (line->isHidden()) {
        return;
    }
    const int lineWidth = Units().X(kDemonstrationRight - kDemonstrationX);
    line->setGeometry(Units().X(kDemonstrationX), Units().Y(kDemonstrationY), lineWidth,
                      line->heightForWidth(lineWidth));
    setFixedSize(width(),
                 std::max(height(), line->geometry().bottom() + 1 + Units().Y(kBottomMargin)));
}
