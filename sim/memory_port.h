#pragma once
// A CSerialPort joined straight to a CProgrammerModel, with virtual time: a read that would wait
// on a real line advances the clock by exactly the wait the five timeouts allow, so whole-road
// tests take milliseconds and still know how long the press would have taken. A read without any
// limit that the model leaves short fails: nothing more can come while it would wait.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "serial/kept_timeouts.h"
#include "serial/programmer_line.h"
#include "serial/serial_port.h"
#include "sim/programmer_model.h"
#include "sim/virtual_clock.h"

class CMemoryPort final : public CSerialPort {
public:
    CMemoryPort(CProgrammerModel& model, CVirtualClock& clock);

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

    // As CComPort's: true deasserts DTR, which resets the programmer.
    bool DropDtr(bool drop);

    // Counters for tests and benchmarks.
    std::uint64_t bytesWritten = 0;
    std::uint64_t bytesRead = 0;
    int writes = 0;
    int reads = 0;
    int closes = 0;

private:
    CProgrammerModel& m_model;
    CVirtualClock& m_clock;
    bool m_open = true;
    SKeptTimeouts m_timeouts;
    std::int32_t m_baudRate = kLineBaudRate;
    std::uint8_t m_parity = 0;
    std::uint32_t m_parityCheck = 0;
    std::deque<std::uint8_t> m_input;   // what the programmer sent and nobody has read yet
};
