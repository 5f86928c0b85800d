// Placeholder until the POSIX port lands: every open fails.
#include "serial/com_port.h"

namespace { constexpr std::intptr_t kClosedHandle = -1; }

CComPort::CComPort(const char* portName) : m_handle(kClosedHandle) { OpenWith(portName, 19200, 8, 0, 0, 0); }
CComPort::~CComPort() { Close(); }
bool CComPort::Close() { m_handle = kClosedHandle; return true; }
bool CComPort::Open(const char* portName) { Close(); return OpenWith(portName, 19200, 8, 0, 0, 0); }
std::int32_t CComPort::Read(std::int32_t, std::uint8_t*) { return -1; }
std::int32_t CComPort::Write(std::int32_t, const std::uint8_t*) { return -1; }
bool CComPort::ReadByte(std::uint8_t*) { return false; }
bool CComPort::WriteByte(const std::uint8_t*) { return false; }
bool CComPort::SetTimeouts(std::uint32_t, std::uint32_t, std::uint32_t) { return false; }
bool CComPort::SetTimeout(std::uint32_t, std::uint32_t) { return false; }
bool CComPort::SetBaudRate(std::int32_t) { return false; }
bool CComPort::SetParity(std::uint32_t, std::uint8_t) { return false; }
bool CComPort::SetStopBits(std::uint8_t) { return false; }
std::int32_t CComPort::GetBaudRate() { return -1; }
std::int32_t CComPort::GetParity() { return -1; }
bool CComPort::GetParityCheck() { return false; }
std::int32_t CComPort::GetTimeout(std::uint32_t) { return -1; }
bool CComPort::IsOpen() { return m_handle != kClosedHandle; }
bool CComPort::Configure(const char*) { return false; }
bool CComPort::PurgeInput() { return false; }
bool CComPort::PurgeOutput() { return false; }
bool CComPort::EscapeFunction(std::uint32_t) { return false; }
bool CComPort::OpenWith(const char* portName, std::int32_t, std::uint8_t, std::uint32_t, std::uint8_t, std::uint8_t)
{
    m_openFailure = {2, ResolvePortName(portName), "not built yet"};
    return false;
}
bool CComPort::DropDtr(bool) { return false; }
std::string ResolvePortName(const std::string& portName) { return portName; }
