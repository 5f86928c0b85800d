/*
 * Paints the closed box by hand so that its text can be shortened to the edit field's width.
 */
#include "shell/qt/elided_combo_box.h"

#include <QStylePainter>

CElidedComboBox::CElidedComboBox(QWidget* parent) : QComboBox(parent) {}

void CElidedComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // Only the style option is changed: currentText() still returns the full entry.
    option.currentText =
        fontMetrics().elidedText(option.currentText, Qt::ElideMiddle, field.width());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
