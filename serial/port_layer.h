#pragma once
// A CSerialPort that stands in front of another and passes every call on. A layer overrides
// only what it changes (CTracedPort records the transfers, CStoppablePort refuses them once a
// stop is asked); byte transfers go through its Read and Write, so those two see every byte.

#include "serial/serial_port.h"

class CPortLayer : public CSerialPort {
public:
    explicit CPortLayer(CSerialPort& inner) : m_inner(inner) {}

    bool Close() override { return m_inner.Close(); }
    bool Open(const char* portName) override { return m_inner.Open(portName); }
    std::int32_t Read(std::int32_t byteCount, std::uint8_t* buffer) override
    {
        return m_inner.Read(byteCount, buffer);
    }
    std::int32_t Write(std::int32_t byteCount, const std::uint8_t* buffer) override
    {
        return m_inner.Write(byteCount, buffer);
    }
    bool ReadByte(std::uint8_t* byte) final { return Read(1, byte) == 1; }
    bool WriteByte(const std::uint8_t* byte) final { return Write(1, byte) == 1; }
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

protected:
    CSerialPort& m_inner;
};
