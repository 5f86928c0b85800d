// The timeout record of a port that keeps it itself, as POSIX and the browser do (on Windows the
// driver keeps it): Read and Write take their limits from m_timeouts.

#include "serial/kept_timeouts.h"

#include "serial/com_port.h"

bool CComPort::SetTimeouts(std::uint32_t readTotalConstantMs, std::uint32_t writeTotalConstantMs,
                           std::uint32_t readIntervalMs)
{
    if (!IsOpen())
        return false;
    m_timeouts = SKeptTimeouts::Fresh(readTotalConstantMs, writeTotalConstantMs, readIntervalMs);
    return true;
}

bool CComPort::SetTimeout(std::uint32_t index, std::uint32_t valueMs)
{
    if (!IsOpen())
        return false;
    m_timeouts.Set(index, valueMs);
    return true;
}

std::int32_t CComPort::GetTimeout(std::uint32_t index)
{
    return IsOpen() ? m_timeouts.Get(index) : -1;
}
