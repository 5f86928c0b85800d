// The timeout record of a port that keeps it itself, as POSIX and the browser do (on Windows the
// driver keeps it): Read and Write take their limits from m_timeouts.

#include "serial/kept_timeouts.h"

#include "serial/com_port.h"

bool CComPort::SetTimeouts(std::uint32_t readTotalConstantMs, std::uint32_t writeTotalConstantMs,
                           std::uint32_t readIntervalMs)
{
    if (!IsOpen())
        return false;
    m_timeouts = {};
    m_timeouts.readIntervalMs = readIntervalMs;
    m_timeouts.readTotalConstantMs = readTotalConstantMs;
    m_timeouts.writeTotalConstantMs = writeTotalConstantMs;
    return true;
}

bool CComPort::SetTimeout(std::uint32_t index, std::uint32_t valueMs)
{
    if (!IsOpen())
        return false;
    if (std::uint32_t* slot = m_timeouts.Slot(index))
        *slot = valueMs;
    return true;
}

std::int32_t CComPort::GetTimeout(std::uint32_t index)
{
    if (!IsOpen())
        return -1;
    const std::uint32_t* slot = m_timeouts.Slot(index);
    return slot ? static_cast<std::int32_t>(*slot) : -1;
}
