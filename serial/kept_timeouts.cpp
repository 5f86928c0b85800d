// The timeout record of a port that keeps it itself, as POSIX and the browser do (on Windows the
// driver keeps it): Read and Write take their limits from m_timeouts.

#include "serial/kept_timeouts.h"

#include <iterator>

#include "serial/com_port.h"

std::optional<std::uint64_t> TotalBudgetMs(std::uint32_t multiplierMs, std::uint32_t constantMs,
                                           std::int32_t byteCount)
{
    if (multiplierMs == 0 && constantMs == 0)
        return std::nullopt;
    return std::uint64_t(multiplierMs) * static_cast<std::uint64_t>(byteCount) + constantMs;
}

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
    std::uint32_t* const slots[] = {&m_timeouts.readIntervalMs, &m_timeouts.readTotalMultiplierMs,
                                    &m_timeouts.readTotalConstantMs, &m_timeouts.writeTotalMultiplierMs,
                                    &m_timeouts.writeTotalConstantMs};
    const std::uint32_t slot = index & 0xFF;
    if (slot < std::size(slots))
        *slots[slot] = valueMs;
    return true;
}

std::int32_t CComPort::GetTimeout(std::uint32_t index)
{
    if (!IsOpen())
        return -1;
    const std::uint32_t values[] = {m_timeouts.readIntervalMs, m_timeouts.readTotalMultiplierMs,
                                    m_timeouts.readTotalConstantMs, m_timeouts.writeTotalMultiplierMs,
                                    m_timeouts.writeTotalConstantMs};
    const std::uint32_t slot = index & 0xFF;
    return slot < std::size(values) ? static_cast<std::int32_t>(values[slot]) : -1;
}
