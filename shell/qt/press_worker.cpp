#include "shell/qt/press_worker.h"

namespace {

// The protocol's texts are single-byte.
QString FromProtocol(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}   // namespace

CQtPressWorker::CQtPressWorker() : m_worker([this] { emit EventsWaiting(); })
{
    connect(this, &CQtPressWorker::EventsWaiting, this, &CQtPressWorker::ShowEvents,
            Qt::QueuedConnection);
}

CQtPressWorker::~CQtPressWorker() = default;

void CQtPressWorker::Start(const std::string& portName)
{
    m_worker.Start(portName);
}

void CQtPressWorker::Answer(int answer)
{
    m_worker.Answer(answer);
}

void CQtPressWorker::ShowEvents()
{
    for (const SPressEvent& event : m_worker.TakeEvents()) {
        switch (event.kind) {
        case SPressEvent::EKind::kStatus:
            emit StatusText(FromProtocol(event.text));
            break;
        case SPressEvent::EKind::kBox:
            emit BoxRequested(FromProtocol(event.text), event.style);
            break;
        case SPressEvent::EKind::kProgress:
            emit Progress(event.progress);
            break;
        case SPressEvent::EKind::kNotice:
            emit OtherOpeners(QString::fromLocal8Bit(event.text));
            break;
        case SPressEvent::EKind::kEnded:
            emit Finished(event.outcome);
            break;
        }
    }
}
