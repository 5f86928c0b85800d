#pragma once
// A CSerialPort that passes every call to another one and tells a CWireTrace what crossed the
// line, so a user can send a trace of the exact bytes with a bug report.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "serial/serial_port.h"

class CWireTrace {
public:
    virtual ~CWireTrace() = default;
    // `direction` is '>' for bytes written, '<' for bytes read. `requested` is the count asked
    // for; `result` what the port returned (-1: the transfer failed); `bytes` holds
    // max(result, 0) bytes.
    virtual void OnTransfer(char direction, std::int32_t requested, const std::uint8_t* bytes,
                            std::int32_t result) = 0;
};

class CTracedPort final : public CSerialPort {
public:
    CTracedPort(CSerialPort& inner, CWireTrace& trace) : m_inner(inner), m_trace(trace) {}

    bool Close() override { return m_inner.Close(); }
    bool Open(const char* portName) override { return m_inner.Open(portName); }
    std::int32_t Read(std::int32_t byteCount, std::uint8_t* buffer) override;
    std::int32_t Write(std::int32_t byteCount, const std::uint8_t* buffer) override;
    bool ReadByte(std::uint8_t* byte) override { return Read(1, byte) == 1; }
    bool WriteByte(const std::uint8_t* byte) override { return Write(1, byte) == 1; }
    bool SetTimeouts(std::uint32_t readTotalConstantMs, std::uint32_t writeTotalConstantMs,
                     std::uint32_t readIntervalMs) override
    {
        return m_inner.SetTimeouts(readTotalConstantMs, writeTotalConstantMs, readIntervalMs);
    }
    bool SetTimeout(std::uint32_t index, std::uint32_t valueMs) override
    {
        return m_inner.SetTimeout(index, valueMs);
    }
    bool SetBaudRate(std::int32_t baudRate) override { return m_inner.SetBaudRate(baudRate); }
    bool SetParity(std::uint32_t parityCheck, std::uint8_t parity) override
    {
        return m_inner.SetParity(parityCheck, parity);
    }
    bool SetStopBits(std::uint8_t stopBits) override { return m_inner.SetStopBits(stopBits); }
    std::int32_t GetBaudRate() override { return m_inner.GetBaudRate(); }
    std::int32_t GetParity() override { return m_inner.GetParity(); }
    bool GetParityCheck() override { return m_inner.GetParityCheck(); }
    std::int32_t GetTimeout(std::uint32_t index) override { return m_inner.GetTimeout(index); }
    bool IsOpen() override { return m_inner.IsOpen(); }
    bool Configure(const char* mode) override { return m_inner.Configure(mode); }
    bool PurgeInput() override { return m_inner.PurgeInput(); }
    bool PurgeOutput() override { return m_inner.PurgeOutput(); }
    bool EscapeFunction(std::uint32_t code) override { return m_inner.EscapeFunction(code); }

private:
    CSerialPort& m_inner;
    CWireTrace& m_trace;
};

// The trace file: one transfer a line,
//   "  12.345678 > 5/5   FB 00 02 00 03  |.....|"
// seconds since the trace began (monotonic), direction, count that crossed / count asked,
// the bytes in hex and as printable ASCII ('.' for the rest). A failed transfer shows "!" for
// its count.
class CWireTraceFile final : public CWireTrace {
public:
    // Opens (creates or truncates) `path`. Check IsOpen; Error gives the OS's reason.
    explicit CWireTraceFile(const std::string& path);
    ~CWireTraceFile() override;
    bool IsOpen() const { return m_file != nullptr; }
    const std::string& Error() const { return m_error; }
    void OnTransfer(char direction, std::int32_t requested, const std::uint8_t* bytes,
                    std::int32_t result) override;

private:
    std::FILE* m_file;
    std::string m_error;
    std::int64_t m_startNs;
};

struct SWireTraceLine {
    double seconds = 0;
    char direction = 0;
    std::int32_t requested = 0;
    std::int32_t result = 0;      // -1 for a failed transfer
    std::vector<std::uint8_t> bytes;
};
// Reads back one line of a trace file; false for a line that is not one.
bool ParseWireTraceLine(const std::string& line, SWireTraceLine* parsed);
