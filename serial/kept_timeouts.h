#pragma once
// The timeout record of a port that keeps it itself (POSIX, the browser and the in-memory port;
// on Windows the driver keeps it), and the deadlines it gives one transfer.

#include <cstdint>

#include "serial/serial_port.h"
#include "serial/transfer_deadline.h"

struct SKeptTimeouts {
    std::uint32_t readIntervalMs = 0;
    std::uint32_t readTotalMultiplierMs = 0;
    std::uint32_t readTotalConstantMs = 0;
    std::uint32_t writeTotalMultiplierMs = 0;
    std::uint32_t writeTotalConstantMs = 0;

    // The figure that SetTimeout and GetTimeout name by `index` (its lowest byte counts); null
    // for any other index.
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
