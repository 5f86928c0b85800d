#include "shell/qt/demonstration_banner.h"

#include "services/window_texts.h"

QLabel* NewDemonstrationBanner(QWidget* parent, Qt::Alignment alignment)
{
    auto* banner = new QLabel(QString::fromLatin1(DemonstrationNotice()), parent);
    banner->setTextFormat(Qt::PlainText);
    banner->setWordWrap(true);
    banner->setAlignment(alignment | Qt::AlignTop);
    QFont warning = banner->font();
    warning.setBold(true);
    banner->setFont(warning);
    banner->setVisible(!banner->text().isEmpty());
    return banner;
}
