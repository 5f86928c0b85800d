#include "shell/qt/qt_status_line.h"

#include <QThread>

CQtStatusLine::CQtStatusLine(QObject* context, std::function<void(const QString&)> show)
    : m_context(context), m_show(std::move(show))
{
    m_watch = QObject::connect(context, &QObject::destroyed, [this] { m_alive = false; });
}

CQtStatusLine::~CQtStatusLine()
{
    QObject::disconnect(m_watch);
}

bool CQtStatusLine::IsWindow() const
{
    return m_alive;
}

void CQtStatusLine::SetWindowText(const std::string& text)
{
    if (!m_alive) {
        return;
    }
    // The protocol's texts are single-byte.
    const QString shown = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    if (QThread::currentThread() == m_context->thread()) {
        m_show(shown);
        return;
    }
    QMetaObject::invokeMethod(m_context, [show = m_show, shown] { show(shown); },
                              Qt::QueuedConnection);
}
