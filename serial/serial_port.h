#pragma once
// The one channel to the programmer. Every operation reports its outcome in its result only:
// counts are signed 32-bit with -1 for failure, truth values are bool. Nothing here throws or
// shows anything. The virtual operations keep their order, the destructor between PurgeOutput
// and EscapeFunction: every port's table follows this declaration, so an operation moved or
// put in between moves the slot of each one after it for code built against the old order.

#include <cstdint>

class CSerialPort {
public:
    // True when the port is closed afterwards, also when it was closed already.
    virtual bool Close() = 0;
    // Closes a held port, then opens `portName` at 19200 baud, 8N1, no flow control.
    virtual bool Open(const char* portName) = 0;
    // Reads up to `byteCount` bytes under the current timeouts. Returns the count that arrived
    // (0 .. byteCount; a short count is a timeout, not an error) or -1 when the port is closed or
    // the line failed. Bytes of `buffer` beyond those read are left untouched.
    virtual std::int32_t Read(std::int32_t byteCount, std::uint8_t* buffer) = 0;
    // Writes `byteCount` bytes; the count written, or -1 as for Read.
    virtual std::int32_t Write(std::int32_t byteCount, const std::uint8_t* buffer) = 0;
    virtual bool ReadByte(std::uint8_t* byte) = 0;
    virtual bool WriteByte(const std::uint8_t* byte) = 0;
    // A fresh timeout record: both multipliers 0. All values in milliseconds.
    virtual bool SetTimeouts(std::uint32_t readTotalConstantMs, std::uint32_t writeTotalConstantMs,
                             std::uint32_t readIntervalMs) = 0;
    // Index (lowest byte counts): 0 read interval, 1 read multiplier, 2 read constant,
    // 3 write multiplier, 4 write constant. Another index rewrites the timeouts unchanged.
    virtual bool SetTimeout(std::uint32_t index, std::uint32_t valueMs) = 0;
    virtual bool SetBaudRate(std::int32_t baudRate) = 0;
    // Parity scheme: 0 none, 1 odd, 2 even, 3 mark, 4 space.
    virtual bool SetParity(std::uint32_t parityCheck, std::uint8_t parity) = 0;
    // Stop bits: 0 one, 1 one and a half, 2 two.
    virtual bool SetStopBits(std::uint8_t stopBits) = 0;
    virtual std::int32_t GetBaudRate() = 0;
    virtual std::int32_t GetParity() = 0;
    virtual bool GetParityCheck() = 0;
    // The timeout named by index 0..4 in milliseconds; -1 for another index or a closed port.
    virtual std::int32_t GetTimeout(std::uint32_t index) = 0;
    virtual bool IsOpen() = 0;
    // Classic mode text: "19200,n,8,1" or "baud=19200 parity=n data=8 stop=1".
    virtual bool Configure(const char* mode) = 0;
    virtual bool PurgeInput() = 0;
    virtual bool PurgeOutput() = 0;
    virtual ~CSerialPort() = default;
    // Platform extended function: one of the EEscapeCode values below.
    virtual bool EscapeFunction(std::uint32_t code) = 0;
};

// What every port's Read and Write take before they touch the line: a count of 0 or more, and a
// buffer whenever bytes are to move. Anything else is a failed transfer (-1).
inline bool TransferArgumentsValid(std::int32_t byteCount, const void* buffer)
{
    return byteCount >= 0 && (byteCount == 0 || buffer != nullptr);
}

// Indices of the five timeouts, as SetTimeout and GetTimeout name them.
enum ETimeoutIndex : std::uint32_t {
    kReadIntervalTimeout = 0,
    kReadTotalTimeoutMultiplier = 1,
    kReadTotalTimeoutConstant = 2,
    kWriteTotalTimeoutMultiplier = 3,
    kWriteTotalTimeoutConstant = 4,
};

// Extended functions for EscapeFunction, with the values the Windows API gives them.
enum EEscapeCode : std::uint32_t {
    kSetXoff = 1,
    kSetXon = 2,
    kSetRts = 3,
    kClrRts = 4,
    kSetDtr = 5,
    kClrDtr = 6,
    kSetBreak = 8,
    kClrBreak = 9,
};
