#pragma once
// The page's simulated programmer answers at once, in memory (CMemoryPort, in virtual time).
// The pacer watches what crosses that line and holds the press to the time a real line would
// take: each transfer's bytes at 19200 baud (10 bits a byte), and every reply wait the timeouts
// would have made, waited out in real time. Unpaced, it only hands the browser its thread now
// and then, so the page keeps painting while a road runs at once.

#include <cstdint>

#include "serial/traced_port.h"
#include "sim/virtual_clock.h"

class CLinePacer final : public CWireTrace {
public:
    CLinePacer(const CVirtualClock& clock, bool paced);

    void OnTransfer(char direction, std::int32_t requested, const std::uint8_t* bytes,
                    std::int32_t result) override;

private:
    const CVirtualClock& m_clock;
    bool m_paced;
    std::uint64_t m_seenClockMs;   // the virtual clock at the last transfer
    double m_lineFreeAtMs;         // when the line has carried everything so far
    double m_lastYieldMs;
};
