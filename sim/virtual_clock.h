#pragma once
// Time that passes only when someone says so: the in-memory port advances it by the timeouts a
// real line would have waited out, the test front end by its pauses. A whole road then runs in
// milliseconds of real time while its virtual duration stays exact.

#include <cstdint>

class CVirtualClock {
public:
    std::uint64_t NowMs() const { return m_nowMs; }
    void Advance(std::uint64_t ms) { m_nowMs += ms; }

private:
    std::uint64_t m_nowMs = 0;
};
