#include "sim/memory_port.h"

#include <algorithm>
#include <chrono>

CMemoryPort::CMemoryPort(CProgrammerModel& model, CVirtualClock& clock)
    : m_model(model), m_clock(clock)
{
}

bool CMemoryPort::Close()
{
    if (m_open)
        ++closes;
    m_open = false;
    return true;
}

bool CMemoryPort::Open(const char*)
{
    // As a real port: a fresh open holds nothing the device sent while nobody listened.
    m_input.clear();
    m_open = true;
    return true;
}

std::int32_t CMemoryPort::Read(std::int32_t byteCount, std::uint8_t* buffer)
{
    if (!m_open || m_model.HungUp())
        return -1;
    ++reads;
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(byteCount), m_input.size());
    if (count < static_cast<std::size_t>(byteCount)) {
        // The wait a real line would make: what came, came at once, so the read ends at the
        // first of its limits. Nothing more can come while it waits, so a read without a limit
        // would wait for ever: that is a line that fails, not one that timed out.
        const CTransferDeadline::Time start = std::chrono::milliseconds(m_clock.NowMs());
        CTransferDeadline deadline = m_timeouts.ReadDeadline(start, byteCount);
        if (count > 0)
            deadline.BytesArrived(start);
        const auto end = deadline.End();
        if (!end)
            return -1;
        m_clock.Advance(static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(*end - start).count()));
    }
    std::copy_n(m_input.begin(), count, buffer);
    m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(count));
    bytesRead += count;
    return static_cast<std::int32_t>(count);
}

std::int32_t CMemoryPort::Write(std::int32_t byteCount, const std::uint8_t* buffer)
{
    if (!m_open || m_model.HungUp())
        return -1;
    ++writes;
    std::vector<std::uint8_t> reply;
    m_model.Receive(buffer, static_cast<std::size_t>(byteCount), reply);
    m_input.insert(m_input.end(), reply.begin(), reply.end());
    bytesWritten += static_cast<std::uint64_t>(byteCount);
    return byteCount;
}

bool CMemoryPort::ReadByte(std::uint8_t* byte)
{
    return Read(1, byte) == 1;
}

bool CMemoryPort::WriteByte(const std::uint8_t* byte)
{
    return Write(1, byte) == 1;
}

bool CMemoryPort::SetTimeouts(std::uint32_t readTotalConstantMs,
                              std::uint32_t writeTotalConstantMs, std::uint32_t readIntervalMs)
{
    if (!m_open)
        return false;
    m_timeouts = {};
    m_timeouts.readIntervalMs = readIntervalMs;
    m_timeouts.readTotalConstantMs = readTotalConstantMs;
    m_timeouts.writeTotalConstantMs = writeTotalConstantMs;
    return true;
}

bool CMemoryPort::SetTimeout(std::uint32_t index, std::uint32_t valueMs)
{
    if (!m_open)
        return false;
    if (std::uint32_t* slot = m_timeouts.Slot(index))
        *slot = valueMs;
    return true;
}

bool CMemoryPort::SetBaudRate(std::int32_t baudRate)
{
    m_baudRate = baudRate;
    return m_open;
}

bool CMemoryPort::SetParity(std::uint32_t parityCheck, std::uint8_t parity)
{
    m_parityCheck = parityCheck & 1;
    m_parity = parity;
    return m_open;
}

bool CMemoryPort::SetStopBits(std::uint8_t)
{
    return m_open;
}

std::int32_t CMemoryPort::GetBaudRate()
{
    return m_open ? m_baudRate : -1;
}

std::int32_t CMemoryPort::GetParity()
{
    return m_open ? m_parity : -1;
}

bool CMemoryPort::GetParityCheck()
{
    return m_open && m_parityCheck;
}

std::int32_t CMemoryPort::GetTimeout(std::uint32_t index)
{
    const std::uint32_t* slot = m_timeouts.Slot(index);
    return m_open && slot ? static_cast<std::int32_t>(*slot) : -1;
}

bool CMemoryPort::IsOpen()
{
    return m_open;
}

bool CMemoryPort::Configure(const char*)
{
    return m_open;
}

bool CMemoryPort::PurgeInput()
{
    if (!m_open)
        return false;
    m_input.clear();
    return true;
}

bool CMemoryPort::PurgeOutput()
{
    return m_open;
}

bool CMemoryPort::EscapeFunction(std::uint32_t)
{
    return m_open;
}

bool CMemoryPort::DropDtr(bool drop)
{
    if (!m_open)
        return false;
    m_model.SetDtr(!drop);
    return true;
}
