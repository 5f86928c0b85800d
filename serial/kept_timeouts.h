#pragma once
// The timeout record of a port that keeps it itself (POSIX, the browser and every stand-in for a
// port; on Windows the driver keeps it), and the deadlines it gives one transfer.

#include <cstdint>

#include "serial/serial_port.h"
#include "serial/transfer_deadline.h"

struct SKeptTimeouts {
    std::uint32_t readIntervalMs = 0;
    std::uint32_t readTotalMultiplierMs = 0;
    std::uint32_t readTotalConstantMs = 0;
    std::uint32_t writeTotalMultiplierMs = 0;
    std::uint32_t writeTotalConstantMs = 0;

    // SetTimeouts' record: a fresh one with these three figures, both multipliers 0.
    static SKeptTimeouts Fresh(std::uint32_t readTotalConstantMs,
                               std::uint32_t writeTotalConstantMs, std::uint32_t readIntervalMs)
    {
        return {readIntervalMs, 0, readTotalConstantMs, 0, writeTotalConstantMs};
    }
    // SetTimeout's change: the figure `index` names, and nothing for an index that names none.
    void Set(std::uint32_t index, std::uint32_t valueMs)
    {
        if (std::uint32_t* slot = Slot(index))
            *slot = valueMs;
    }
    // GetTimeout's answer: the figure `index` names, -1 for an index that names none.
    std::int32_t Get(std::uint32_t index) const
    {
        const std::uint32_t* slot = Slot(index);
        return slot ? static_cast<std::int32_t>(*slot) : -1;
    }

    // The figure that SetTimeout and GetTimeout name by `index` (its lowest byte counts); null
    // for any other index.
    const std::uint32_t* Slot(std::uint32_t index) const
    {
        return const_cast<SKeptTimeouts*>(this)->Slot(index);
    }
    std::uint32_t* Slot(std::uint32_t index)
    {
        switch (index & 0xFF) {
        case kReadIntervalTimeout:
            return &readIntervalMs;
        case kReadTotalTimeoutMultiplier:
            return &readTotalMultiplierMs;
        case kReadTotalTimeoutConstant:
            return &readTotalConstantMs;
        case kWriteTotalTimeoutMultiplier:
            return &writeTotalMultiplierMs;
        case kWriteTotalTimeoutConstant:
            return &writeTotalConstantMs;
        default:
            return nullptr;
        }
    }

    CTransferDeadline ReadDeadline(CTransferDeadline::Time start, std::int32_t byteCount) const
    {
        return {start, byteCount, readTotalMultiplierMs, readTotalConstantMs, readIntervalMs};
    }
    CTransferDeadline WriteDeadline(CTransferDeadline::Time start, std::int32_t byteCount) const
    {
        return {start, byteCount, writeTotalMultiplierMs, writeTotalConstantMs};
    }
};
