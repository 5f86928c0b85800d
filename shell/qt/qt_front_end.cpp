#include "shell/qt/qt_front_end.h"

#include <QThread>
#include <chrono>
#include <thread>

#include "shell/qt/app_message_box.h"

CQtFrontEnd::CQtFrontEnd(QWidget* owner, CPressProgress* progress, CPressRecord* record)
    : m_owner(owner), m_progress(progress), m_record(record), m_previous(InstallFrontEnd(this))
{
}

CQtFrontEnd::~CQtFrontEnd()
{
    InstallFrontEnd(m_previous);
}

int CQtFrontEnd::MessageBox(const std::string& text, unsigned style)
{
    const QString shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    QWidget* owner = m_owner.data();
    if (owner == nullptr) {
        return (style & 0x0F) == kBoxYesNo ? kAnswerNo : kAnswerOk;
    }
    const auto show = [this, owner, &shown, &text, style] {
        const int answer = ShowMessageBox(owner, shown, style);
        if (m_record != nullptr) {
            m_record->NoteBox(text, style, answer);
        }
        return answer;
    };
    if (QThread::currentThread() == owner->thread()) {
        return show();
    }
    int answer = kAnswerNo;
    QMetaObject::invokeMethod(owner, [&] { answer = show(); }, Qt::BlockingQueuedConnection);
    return answer;
}

void CQtFrontEnd::Sleep(unsigned milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void CQtFrontEnd::ReportProgress(const SProgress& progress)
{
    CPressProgress* bar = m_progress.data();
    if (bar == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(bar, [bar, progress] { bar->Report(progress); },
                              Qt::QueuedConnection);
}
