#pragma once
// The reset that wakes the programmer, as one named sequence with its timings rather than
// pauses spread through the opening: every press and every check begins with it.

#include <functional>

// DTR is held off this long: the programmer's reset circuit needs the whole of it to fire.
inline constexpr unsigned kDtrOffMs = 200;
// After DTR returns, the programmer's firmware starts up before it listens to the line; the two
// waits together give it the 300 ms it needs.
inline constexpr unsigned kDtrSettleMs = 200;
inline constexpr unsigned kDtrSettleExtraMs = 100;

// Drops DTR (`dropDtr(true)`), waits kDtrOffMs, raises it again (`dropDtr(false)`) and waits
// kDtrSettleMs, then kDtrSettleExtraMs. RTS is not touched. A port that cannot move DTR (a
// pseudo-terminal) is no failure: the programmer may still answer, and the probe then tells.
void PulseDtr(const std::function<bool(bool drop)>& dropDtr);
