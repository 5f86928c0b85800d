/*
 * Raises a modal Qt message box from a packed style value and turns the pressed button into an
 * answer constant. The low four bits of the style choose the buttons and the next four the icon,
 * each decoded on its own.
 */
#include "shell/app_message_box.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include "update/front_end.h"

namespace {

constexpr unsigned kButtonsMask = 0x0F;
constexpr unsigned kIconMask = 0xF0;
constexpr unsigned kIconQuestion = 0x20;

// Style 0x24, say, masks to 0x20 and gives the question mark; icon bits outside the four cases
// give no icon.
QMessageBox::Icon IconFor(unsigned style)
{
    switch (style & kIconMask) {
    case kBoxIconHand: return QMessageBox::Critical;
    case kIconQuestion: return QMessageBox::Question;
    case kBoxIconExclamation: return QMessageBox::Warning;
    case kBoxIconAsterisk: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

QString AppTitle()
{
    // Qt takes the name from argv[0]; on Windows it already drops ".exe".
    return QFileInfo(QCoreApplication::applicationName()).completeBaseName();
}

int ShowMessageBox(QWidget* owner, const QString& text, unsigned style, const QString& title)
{
    QMessageBox box(IconFor(style), title.isEmpty() ? AppTitle() : title, text,
                    QMessageBox::NoButton, owner);
    if ((style & kButtonsMask) == kBoxYesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // Escape and the close box answer No: the safe answer, which starts nothing.
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // Any result but Yes counts as No in a yes/no box and as OK in a plain one.
    return box.exec() == QMessageBox::Yes ? kAnswerYes
           : (style & kButtonsMask) == kBoxYesNo ? kAnswerNo : kAnswerOk;
}
