#include "shell/qt/app_message_box.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>

#include "update/front_end.h"

namespace {

constexpr unsigned kIconQuestion = 0x20;

QMessageBox::Icon IconFor(unsigned style)
{
    switch (style & kBoxIconMask) {
    case kBoxIconHand:
        return QMessageBox::Critical;
    case kIconQuestion:
        return QMessageBox::Question;
    case kBoxIconExclamation:
        return QMessageBox::Warning;
    case kBoxIconAsterisk:
        return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// Room the title bar needs beside its text: the window's icon and its buttons.
constexpr int kTitleBarExtraPx = 150;

// A box wide enough for its title, which the box's own layout does not count, and in the
// middle of the screen when its owner is not on it yet (the first-run box comes before the
// main window); over a visible owner Qt centres it there.
class CAppBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);   // sizes the box to its text and buttons
        QFont titleFont = font();
        titleFont.setBold(true);
        const int titleWidth =
            QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + kTitleBarExtraPx;
        if (width() < titleWidth) {
            setFixedWidth(titleWidth);
        }
        const QWidget* owner = parentWidget();
        if (owner == nullptr || !owner->isVisible()) {
            const QRect screenArea = screen()->availableGeometry();
            move(screenArea.center() - QPoint(width() / 2, height() / 2));
        }
    }
};

}   // namespace

QString AppTitle()
{
    // Qt takes the name from argv[0]; on Windows it already drops ".exe".
    return QFileInfo(QCoreApplication::applicationName()).completeBaseName();
}

namespace {

void SetUpBox(QMessageBox& box, unsigned style)
{
    if (IsQuestion(style)) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        // Escape and the close box answer No: the safe answer, which starts nothing.
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
}

int AnswerFor(int result, unsigned style)
{
    return result == QMessageBox::Yes ? kAnswerYes : UnansweredBoxAnswer(style);
}

}   // namespace

int ShowMessageBox(QWidget* owner, const QString& text, unsigned style, const QString& title)
{
    CAppBox box(IconFor(style), title.isEmpty() ? AppTitle() : title, text, QMessageBox::NoButton,
                owner);
    SetUpBox(box, style);
    return AnswerFor(box.exec(), style);
}

QMessageBox* OpenMessageBox(QWidget* owner, const QString& text, unsigned style,
                            std::function<void(int answer)> answered)
{
    auto* box = new CAppBox(IconFor(style), AppTitle(), text, QMessageBox::NoButton, owner);
    SetUpBox(*box, style);
    // As modal as a box that is waited for: nothing else in the program takes input meanwhile.
    box->setWindowModality(Qt::ApplicationModal);
    QObject::connect(box, &QDialog::finished, box,
                     [box, style, answered = std::move(answered)](int result) {
                         box->deleteLater();
                         answered(AnswerFor(result, style));
                     });
    box->show();
    return box;
}
