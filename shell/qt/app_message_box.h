#pragma once
// The application's message box: the program's name as title, the styles and answers of the
// protocol's seam (kBoxOk, kBoxYesNo, kBoxIconHand -> kAnswerOk, kAnswerYes, kAnswerNo).

#include <QString>
#include <functional>

#include "update/front_end.h"

class QMessageBox;
class QWidget;

// The program's file name without extension, the title of every box the program raises.
QString AppTitle();

// A modal box over `owner` with `title` (AppTitle() when empty); returns the answer.
int ShowMessageBox(QWidget* owner, const QString& text, unsigned style,
                   const QString& title = QString());
// The same box without waiting for it: it shows at once, `answered` gets the answer, and the box
// deletes itself. A box destroyed with its owner before an answer gives none.
QMessageBox* OpenMessageBox(QWidget* owner, const QString& text, unsigned style,
                            std::function<void(int answer)> answered);
