// What CComPort does alike on every platform, over the platform's OpenWith, Read and Write.

#include "serial/com_port.h"

#include "serial/open_failure.h"
#include "serial/programmer_line.h"

bool CComPort::Open(const char* portName)
{
    (void)Close();
    return OpenWith(portName, kLineBaudRate, kLineDataBits, kLineParityCheck, kLineParity,
                    kLineStopBits);
}

bool CComPort::ReadByte(std::uint8_t* byte)
{
    const std::int32_t n = Read(1, byte);
    return n != -1 && n != 0;
}

bool CComPort::WriteByte(const std::uint8_t* byte)
{
    return Write(1, byte) == 1;
}

std::string CComPort::LastTransferFailure() const
{
    if (m_lastSystemError != 0)
        return OpenErrorText(m_lastSystemError);
    return m_lineHungUp ? "the line hung up" : "";
}
