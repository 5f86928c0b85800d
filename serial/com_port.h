#pragma once
// CComPort: the platform's serial port behind CSerialPort. The build compiles exactly one of
// serial/posix/com_port.cpp, serial/win32/com_port.cpp and serial/web/com_port.cpp.

#include <cstdint>
#include <memory>
#include <string>

#include "serial/kept_timeouts.h"
#include "serial/open_failure.h"
#include "serial/serial_port.h"

class CComPort final : public CSerialPort {
public:
    // Marks the port closed, then opens it at 19200 8N1. The outcome shows in IsOpen.
    explicit CComPort(const char* portName);
    ~CComPort() override;

    CComPort(const CComPort&) = delete;
    CComPort& operator=(const CComPort&) = delete;

    bool Close() override;
    bool Open(const char* portName) override;
    std::int32_t Read(std::int32_t byteCount, std::uint8_t* buffer) override;
    std::int32_t Write(std::int32_t byteCount, const std::uint8_t* buffer) override;
    bool ReadByte(std::uint8_t* byte) override;
    bool WriteByte(const std::uint8_t* byte) override;
    bool SetTimeouts(std::uint32_t readTotalConstantMs, std::uint32_t writeTotalConstantMs,
                     std::uint32_t readIntervalMs) override;
    bool SetTimeout(std::uint32_t index, std::uint32_t valueMs) override;
    bool SetBaudRate(std::int32_t baudRate) override;
    bool SetParity(std::uint32_t parityCheck, std::uint8_t parity) override;
    bool SetStopBits(std::uint8_t stopBits) override;
    std::int32_t GetBaudRate() override;
    std::int32_t GetParity() override;
    bool GetParityCheck() override;
    std::int32_t GetTimeout(std::uint32_t index) override;
    bool IsOpen() override;
    bool Configure(const char* mode) override;
    bool PurgeInput() override;
    bool PurgeOutput() override;
    bool EscapeFunction(std::uint32_t code) override;

    // Opens and configures the port. True when the line settings were applied; a port whose
    // settings were refused stays open.
    bool OpenWith(const char* portName, std::int32_t baudRate, std::uint8_t byteSize,
                  std::uint32_t parityCheck, std::uint8_t parity, std::uint8_t stopBits);
    // True deasserts DTR, false asserts it again. RTS is left as it is.
    bool DropDtr(bool drop);

    const SOpenFailure& LastOpenFailure() const { return m_openFailure; }
    // Whether a read or write since the last open ended because the line itself went (POSIX:
    // the line hung up; Windows: the device was removed; the browser cannot tell, so never).
    // Kept after Close, for whoever asks why the road broke.
    bool LineHungUp() const { return m_lineHungUp; }
    // The system's code for the last read or write that failed (errno, or GetLastError on
    // Windows); 0 when none has failed since the last open, or when the system gave no code
    // (a hang-up that poll reported). Kept after Close, like LineHungUp.
    int LastSystemError() const { return m_lastSystemError; }
    // The same in the system's words ("Input/output error"), or "the line hung up" for a
    // hang-up without a code; empty when no transfer failed.
    std::string LastTransferFailure() const;

private:
    // What the platform keeps for an open port beside its handle, to undo at close (POSIX: the
    // line settings and serial flags the port was found with; Windows: the claim on the
    // device). Defined by each platform's com_port.cpp.
    struct SOpenState;

    std::intptr_t m_handle;   // the platform handle; kClosedHandle while closed
    SKeptTimeouts
        m_timeouts;   // POSIX keeps the timeout record itself; Windows keeps it in the driver
    SOpenFailure m_openFailure;
    bool m_lineHungUp = false;
    int m_lastSystemError = 0;
    std::unique_ptr<SOpenState> m_openState;   // null while closed, or with nothing to undo
};

// The device a port name stands for: "COMn" is /dev/ttyS(n-1) on POSIX (the letters in either
// case), a name starting with '/' is a path, any other name is looked up under /dev/. Empty when
// the name is empty or has a ".." step (a bare name must not leave /dev/); the open then fails
// with ENOENT. On Windows names pass through, except that "COM10" and up get the "\\.\"
// prefix that CreateFileA needs for them.
std::string ResolvePortName(const std::string& portName);
