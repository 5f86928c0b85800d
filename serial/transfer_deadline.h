#pragma once
// When one blocking read or write must end, under the five-timeout model: one object for every
// port that keeps its timeouts itself (POSIX, the browser, the in-memory port), whatever clock
// it reads. As on Windows, a total budget of 0 and 0 is no limit at all: such a transfer waits
// for its whole count (a read with an interval limit waits for its first byte without one).

#include <chrono>
#include <cstdint>
#include <optional>

class CTransferDeadline {
public:
    // A moment on the port's own monotonic clock, as the time since that clock's origin.
    using Time = std::chrono::nanoseconds;

    // A transfer of `byteCount` bytes begun at `start` may take totalMultiplierMs x byteCount +
    // totalConstantMs in all, unless both are 0; a read may also leave at most intervalMs
    // between one byte and the next, counted from its first byte (0: no such limit).
    CTransferDeadline(Time start, std::int32_t byteCount, std::uint32_t totalMultiplierMs,
                      std::uint32_t totalConstantMs, std::uint32_t intervalMs = 0);

    // Bytes came at `now`: the interval limit runs again from them.
    void BytesArrived(Time now);

    // The moment the transfer must end by, or by `cut` when that comes first (a stop that must
    // not wait out the timeouts); none: it waits until the count is in.
    std::optional<Time> End(std::optional<Time> cut = std::nullopt) const;
    bool Expired(Time now, std::optional<Time> cut = std::nullopt) const;
    // How long a wait begun at `now` may last: none without limit, zero once it has passed.
    std::optional<Time> Left(Time now) const;

private:
    std::optional<Time> m_totalEnd;
    std::optional<Time> m_intervalEnd;   // armed by the first byte
    Time m_interval;
};
