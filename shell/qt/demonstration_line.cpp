/*
 * Makes a bold, wrapped, top-aligned label from the demonstration notice, owned by `parent`.
 */
#include "shell/qt/demonstration_line.h"

#include "services/window_texts.h"

QLabel* NewDemonstrationLine(QWidget* parent, Qt::Alignment alignment)
{
    auto* line = new QLabel(QString::fromLatin1(DemonstrationNotice()), parent);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setAlignment(alignment | Qt::AlignTop);
    QFont warning = line->font();
    warning.setBold(true);
    line->setFont(warning);
    // The explicit hide keeps an empty label hidden when the parent is shown.
    line->setVisible(!line->text().isEmpty());
    return line;
}
