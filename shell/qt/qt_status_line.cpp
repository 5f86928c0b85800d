/*
 * Passes the protocol's status texts to a callback until the shared flag says the window has gone;
 * the flag is held by reference and must outlive the line.
 */
#include "shell/qt/qt_status_line.h"

CQtStatusLine::CQtStatusLine(const std::atomic<bool>& gone,
                             std::function<void(const QString&)> send)
    : m_gone(gone), m_send(std::move(send))
{
}

bool CQtStatusLine::IsWindow() const
{
    return !m_gone;
}

void CQtStatusLine::SetWindowText(const std::string& text)
{
    if (m_gone) {
        return;
    }
    // The protocol's texts are single-byte.
    m_send(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}
