#pragma once
// A CSerialPort with no device behind it: a line that is open, idle and well-behaved. Whatever
// stands in for a real port (the protocol tests' recorder, the fuzzer's scripted line, the
// simulator's in-memory port) derives from it and writes only the operations it cares about;
// every other one answers as a real port on a quiet line would, so a fake can neither forget an
// operation nor answer one in a way no port does. It adds no virtual operation of its own, so
// each stand-in's table is CSerialPort's, in CSerialPort's order.
//
// Why each answer is what it is:
// - Open from the start, as a CComPort is once its constructor opened the port: code handed a
//   stand-in starts on a line that is there. Close closes it; Open (any name: none names a
//   device here) opens it again at 19200 8N1, as CSerialPort promises.
// - Closed, every operation fails as on a closed CComPort: -1 for counts and getters, false for
//   the rest, except Close, which is true (the port is closed afterwards).
// - Reads get nothing: 0 bytes, a timeout and not a failure, as from a programmer that is
//   silent. The stand-in keeps no clock, so the read ends at once, as if its limits had passed;
//   the buffer is left untouched.
// - Writes go through whole: the count asked for, as on a line whose driver has room.
// - ReadByte and WriteByte are Read and Write of one byte, and final: every byte a stand-in
//   carries goes through its Read or Write, so overriding those two sees all of them.
// - Setters succeed while open and keep what they set, so the getters answer it, as a real
//   port's do; before any setter they answer the line's own 19200, no parity, no check (stop
//   bits have no getter, so nothing keeps them). A value the interface does not name (a rate of
//   0 or below, parity above 4, stop bits above 2) is refused and changes nothing, as by a real
//   port's driver; any positive rate is taken, as there is no UART whose table could refuse it.
// - Configure reads the mode text as the real ports do and keeps what it names; a text they
//   refuse is refused here too.
// - The timeouts are the record a port keeps itself (SKeptTimeouts, as on POSIX): all 0 until
//   set, SetTimeouts starts a fresh record, SetTimeout changes one figure, GetTimeout answers it
//   (-1 for an index that names none). They stay as set across Close and Open, as POSIX keeps
//   them. A stand-in that times its own transfers takes their deadlines from Timeouts().
// - PurgeInput and PurgeOutput succeed: an idle line holds nothing to throw away.
// - EscapeFunction succeeds for every EEscapeCode (flow and modem signals move, and nobody is
//   there to see them) and fails for any other code, as the real ports do.

#include <cstdint>

#include "serial/kept_timeouts.h"
#include "serial/programmer_line.h"
#include "serial/serial_port.h"

class CPortStandIn : public CSerialPort {
public:
    bool Close() override;
    bool Open(const char* portName) override;
    std::int32_t Read(std::int32_t byteCount, std::uint8_t* buffer) override;
    std::int32_t Write(std::int32_t byteCount, const std::uint8_t* buffer) override;
    bool ReadByte(std::uint8_t* byte) final;
    bool WriteByte(const std::uint8_t* byte) final;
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

protected:
    const SKeptTimeouts& Timeouts() const { return m_timeouts; }

private:
    bool m_open = true;
    SKeptTimeouts m_timeouts;
    std::int32_t m_baudRate = kLineBaudRate;
    std::uint8_t m_parity = kLineParity;
    bool m_parityCheck = kLineParityCheck != 0;
};
