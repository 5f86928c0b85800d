#include "serial/stoppable_port.h"

std::int32_t CStoppablePort::Read(std::int32_t byteCount, std::uint8_t* buffer)
{
    const bool replyDue = m_replyDue;
    m_replyDue = false;
    if (m_stop.load() && !replyDue) {
        m_refused = true;
        return -1;
    }
    const std::int32_t result = m_inner.Read(byteCount, buffer);
    // A reply the stop cut short (its waits end soon after a stop) is no reply: the press ends
    // at this exchange rather than go on from what a silence left in the cells.
    if (result >= 0 && result < byteCount && m_stop.load()) {
        m_refused = true;
        return -1;
    }
    return result;
}

std::int32_t CStoppablePort::Write(std::int32_t byteCount, const std::uint8_t* buffer)
{
    if (m_stop.load()) {
        m_refused = true;
        return -1;
    }
    const std::int32_t result = m_inner.Write(byteCount, buffer);
    m_replyDue = result > 0;
    return result;
}
