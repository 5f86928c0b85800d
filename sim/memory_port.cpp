#include "sim/memory_port.h"

#include <algorithm>
#include <chrono>

CMemoryPort::CMemoryPort(CProgrammerModel& model, CVirtualClock& clock)
    : m_model(model), m_clock(clock)
{}

bool CMemoryPort::Close()
{
    if (IsOpen())
        ++closes;
    return CPortStandIn::Close();
}

bool CMemoryPort::Open(const char* portName)
{
    // As a real port: a fresh open holds nothing the device sent while nobody listened.
    m_input.clear();
    return CPortStandIn::Open(portName);
}

std::int32_t CMemoryPort::Read(std::int32_t byteCount, std::uint8_t* buffer)
{
    if (!IsOpen() || m_model.HungUp() || !TransferArgumentsValid(byteCount, buffer))
        return -1;
    ++reads;
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(byteCount), m_input.size());
    if (count < static_cast<std::size_t>(byteCount)) {
        // The wait a real line would make: what came, came at once, so the read ends at the
        // first of its limits. Nothing more can come while it waits, so a read without a limit
        // would wait for ever: that is a line that fails, not one that timed out.
        const CTransferDeadline::Time start = std::chrono::milliseconds(m_clock.NowMs());
        CTransferDeadline deadline = Timeouts().ReadDeadline(start, byteCount);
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
    if (!IsOpen() || m_model.HungUp() || !TransferArgumentsValid(byteCount, buffer))
        return -1;
    ++writes;
    std::vector<std::uint8_t> reply;
    m_model.Receive(buffer, static_cast<std::size_t>(byteCount), reply);
    m_input.insert(m_input.end(), reply.begin(), reply.end());
    bytesWritten += static_cast<std::uint64_t>(byteCount);
    return byteCount;
}

bool CMemoryPort::PurgeInput()
{
    if (!IsOpen())
        return false;
    m_input.clear();
    return true;
}

bool CMemoryPort::DropDtr(bool drop)
{
    if (!IsOpen())
        return false;
    m_model.SetDtr(!drop);
    return true;
}
