/*
 * Simulates an open serial line with a few fields and no system call. The open flag gates the
 * operations: Close and Open set it, and the others report failure while it is clear. Setters
 * check the flag and the value's range before they store anything, and the getters answer from
 * those same fields. Transfers keep no bytes, so a derived class that wants data to flow overrides
 * Read or Write.
 */
#include "serial/port_stand_in.h"

#include "serial/mode_text.h"

namespace {

// The highest parity scheme and stop-bit code the interface names (4 space, 2 two).
constexpr std::uint8_t kLastParity = 4;
constexpr std::uint8_t kLastStopBits = 2;

}   // namespace

bool CPortStandIn::Close()
{
    m_open = false;
    return true;
}

bool CPortStandIn::Open(const char*)
{
    m_open = true;
    // Runs even when the line is already open, so a second Open without a Close also discards a
    // rate or parity set before.
    m_baudRate = kLineBaudRate;
    m_parity = kLineParity;
    m_parityCheck = kLineParityCheck != 0;
    return true;
}

std::int32_t CPortStandIn::Read(std::int32_t byteCount, std::uint8_t* buffer)
{
    return m_open && TransferArgumentsValid(byteCount, buffer) ? 0 : -1;
}

std::int32_t CPortStandIn::Write(std::int32_t byteCount, const std::uint8_t* buffer)
{
    return m_open && TransferArgumentsValid(byteCount, buffer) ? byteCount : -1;
}

bool CPortStandIn::ReadByte(std::uint8_t* byte)
{
    // The call is virtual: with the Read above it gets 0 and so answers false, until a derived
    // class's Read delivers a byte.
    return Read(1, byte) == 1;
}

bool CPortStandIn::WriteByte(const std::uint8_t* byte)
{
    return Write(1, byte) == 1;
}

bool CPortStandIn::SetTimeouts(std::uint32_t readTotalConstantMs,
                               std::uint32_t writeTotalConstantMs, std::uint32_t readIntervalMs)
{
    if (!m_open)
        return false;
    m_timeouts = SKeptTimeouts::Fresh(readTotalConstantMs, writeTotalConstantMs, readIntervalMs);
    return true;
}

bool CPortStandIn::SetTimeout(std::uint32_t index, std::uint32_t valueMs)
{
    if (!m_open)
        return false;
    m_timeouts.Set(index, valueMs);
    return true;
}

bool CPortStandIn::SetBaudRate(std::int32_t baudRate)
{
    if (!m_open || baudRate <= 0)
        return false;
    m_baudRate = baudRate;
    return true;
}

bool CPortStandIn::SetParity(std::uint32_t parityCheck, std::uint8_t parity)
{
    // Tested before either field changes: a parity of 5 leaves the check flag as it was too.
    if (!m_open || parity > kLastParity)
        return false;
    m_parityCheck = (parityCheck & 1) != 0;   // as the ports read it: only the lowest bit counts
    m_parity = parity;
    return true;
}

bool CPortStandIn::SetStopBits(std::uint8_t stopBits)
{
    return m_open && stopBits <= kLastStopBits;
}

std::int32_t CPortStandIn::GetBaudRate()
{
    return m_open ? m_baudRate : -1;
}

std::int32_t CPortStandIn::GetParity()
{
    return m_open ? m_parity : -1;
}

bool CPortStandIn::GetParityCheck()
{
    // False means either closed or check off; IsOpen tells the two apart.
    return m_open && m_parityCheck;
}

std::int32_t CPortStandIn::GetTimeout(std::uint32_t index)
{
    return m_open ? m_timeouts.Get(index) : -1;
}

bool CPortStandIn::IsOpen()
{
    return m_open;
}

// What the text does not name stays as it was set.
bool CPortStandIn::Configure(const char* mode)
{
    // Parsed into a local record first, so a refused text changes neither rate nor parity.
    SLineMode parsed;
    if (!m_open || !mode || !ParseModeText(mode, &parsed))
        return false;
    if (parsed.baudRate)
        m_baudRate = *parsed.baudRate;
    if (parsed.parity)
        m_parity = *parsed.parity;
    return true;
}

bool CPortStandIn::PurgeInput()
{
    return m_open;
}

bool CPortStandIn::PurgeOutput()
{
    return m_open;
}

bool CPortStandIn::EscapeFunction(std::uint32_t code)
{
    switch (code) {
    case kSetXoff:
    case kSetXon:
    case kSetRts:
    case kClrRts:
    case kSetDtr:
    case kClrDtr:
    case kSetBreak:
    case kClrBreak:
        return m_open;
    default:
        return false;
    }
}
