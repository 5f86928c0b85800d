#pragma once
// A CSerialPort joined straight to a CProgrammerModel, with virtual time: a read that would wait
// on a real line advances the clock by exactly the wait the five timeouts allow, so whole-road
// tests take milliseconds and still know how long the press would have taken. A read without any
// limit that the model leaves short fails: nothing more can come while it would wait.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "serial/port_stand_in.h"
#include "sim/programmer_model.h"
#include "sim/virtual_clock.h"

// What the line carries goes to and from the model; its settings and timeouts are
// CPortStandIn's, and the reads wait as those timeouts say.
class CMemoryPort final : public CPortStandIn {
public:
    CMemoryPort(CProgrammerModel& model, CVirtualClock& clock);

    bool Close() override;
    bool Open(const char* portName) override;
    std::int32_t Read(std::int32_t byteCount, std::uint8_t* buffer) override;
    std::int32_t Write(std::int32_t byteCount, const std::uint8_t* buffer) override;
    bool PurgeInput() override;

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
    std::deque<std::uint8_t> m_input;   // what the programmer sent and nobody has read yet
};
