// The deadline arithmetic in one place, so that a port's limits mean the same on every platform
// and in virtual time (libserialport's timing.c does the same for its blocking calls).

#include "serial/transfer_deadline.h"

#include <algorithm>

namespace {

std::optional<CTransferDeadline::Time> Earlier(std::optional<CTransferDeadline::Time> a,
                                               std::optional<CTransferDeadline::Time> b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return std::min(*a, *b);
}

}   // namespace

CTransferDeadline::CTransferDeadline(Time start, std::int32_t byteCount,
                                     std::uint32_t totalMultiplierMs, std::uint32_t totalConstantMs,
                                     std::uint32_t intervalMs)
    : m_interval(std::chrono::milliseconds(intervalMs))
{
    if (totalMultiplierMs != 0 || totalConstantMs != 0) {
        const auto count = static_cast<std::uint64_t>(std::max<std::int32_t>(byteCount, 0));
        const std::uint64_t budgetMs = std::uint64_t(totalMultiplierMs) * count + totalConstantMs;
        // A budget beyond what the clock can count (a multiplier of 0xFFFFFFFF over a long
        // transfer) is no nearer an end than the clock's last moment.
        const auto roomMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(Time::max() - start);
        m_totalEnd = budgetMs < static_cast<std::uint64_t>(roomMs.count())
                         ? start + std::chrono::milliseconds(budgetMs)
                         : Time::max();
    }
}

void CTransferDeadline::BytesArrived(Time now)
{
    if (m_interval > Time::zero())
        m_intervalEnd = now + m_interval;
}

std::optional<CTransferDeadline::Time> CTransferDeadline::End(std::optional<Time> cut) const
{
    return Earlier(Earlier(m_totalEnd, m_intervalEnd), cut);
}

bool CTransferDeadline::Expired(Time now, std::optional<Time> cut) const
{
    const auto end = End(cut);
    return end && now >= *end;
}

std::optional<CTransferDeadline::Time> CTransferDeadline::Left(Time now) const
{
    const auto end = End();
    if (!end)
        return std::nullopt;
    return std::max(*end - now, Time::zero());
}
