#include "shell/qt/about_dlg.h"

#include <QLabel>
#include <algorithm>

#include "resources/resource_ids.h"
#include "services/window_texts.h"

namespace {

// Below the notice line, as wide as the box allows (dialog units).
constexpr int kDemonstrationX = 40, kDemonstrationY = 40, kDemonstrationRight = 228;
constexpr int kBottomMargin = 7;

}  // namespace

CAboutDlg::CAboutDlg(QWidget* owner) : CTemplateDialog(kDialogAbout, owner)
{
    const QString demonstration = QString::fromLatin1(DemonstrationNotice());
    if (demonstration.isEmpty()) {
        return;
    }
    auto* line = new QLabel(demonstration, this);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    QFont warning = line->font();
    warning.setBold(true);
    line->setFont(warning);
    const int lineWidth = Units().X(kDemonstrationRight - kDemonstrationX);
    line->setGeometry(Units().X(kDemonstrationX), Units().Y(kDemonstrationY), lineWidth,
                      line->heightForWidth(lineWidth));
    setFixedSize(width(), std::max(height(), line->geometry().bottom() + 1 + Units().Y(kBottomMargin)));
}
