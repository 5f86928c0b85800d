#include "web/line_pacer.h"

#include <algorithm>

#include "serial/programmer_line.h"
#include "web/browser_wait.h"

namespace {
constexpr double kByteMs = double(kLineBitsPerByte) * 1000.0 / kLineBaudRate;
constexpr double kPaintEveryMs = 15.0;   // about one frame
// A browser's timers are late by a millisecond or more (4 ms once they nest), so the pacer lets
// the line run ahead of the clock by up to this much before it waits: the schedule is absolute,
// so nothing is lost, a later wait makes up for it.
constexpr double kShortestWaitMs = 8.0;
}   // namespace

CLinePacer::CLinePacer(const CVirtualClock& clock, bool paced)
    : m_clock(clock), m_paced(paced), m_seenClockMs(clock.NowMs()), m_lineFreeAtMs(BrowserNowMs()),
      m_lastYieldMs(BrowserNowMs())
{}

void CLinePacer::OnTransfer(char, std::int32_t, const std::uint8_t*, std::int32_t result)
{
    // What the in-memory port waited out in virtual time: a silent or short reply's timeout.
    const double waitedMs = double(m_clock.NowMs() - m_seenClockMs);
    m_seenClockMs = m_clock.NowMs();
    const double now = BrowserNowMs();
    if (m_paced) {
        // Pauses of the procedure itself pass in real time between transfers: the line starts
        // from now when it has been idle.
        m_lineFreeAtMs = std::max(m_lineFreeAtMs, now) + std::max(result, 0) * kByteMs + waitedMs;
        if (m_lineFreeAtMs - now >= kShortestWaitMs) {
            WaitMs(m_lineFreeAtMs - now);
            m_lastYieldMs = BrowserNowMs();
            return;
        }
    }
    if (now - m_lastYieldMs >= kPaintEveryMs) {
        YieldToBrowser();
        m_lastYieldMs = BrowserNowMs();
    }
}
