// What CComPort does alike on every platform, over the platform's OpenWith, Read and Write.

#include "serial/com_port.h"

bool CComPort::Open(const char* portName)
{
    // The line the programmer speaks: 19200 baud, 8 data bits, no parity check, parity and stop
    // bits 0 (none, one).
    (void)Close();
    return OpenWith(portName, 19200, 8, 0, 0, 0);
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
