#pragma once
// What a road puts on the line, learnt by running it: the real procedure drives the programmer
// model over the in-memory port, and every transfer is noted, the requests byte for byte. The
// benchmarks then know the exchange count, the bytes each way and the fixed pauses without a
// hand-kept table that could drift from the code.

#include <cstdint>
#include <string>
#include <vector>

#include "update/road.h"

// One Transact: a request written (none for a read-only exchange), then a reply read.
struct SExchange {
    std::vector<std::uint8_t> request;   // as korvel-update wrote it
    std::int32_t replyBytes = 0;
};

struct SRoadScript {
    ERoad road = ERoad::kBootloader;
    std::vector<SExchange> exchanges;
    std::uint64_t bytesWritten = 0;
    std::uint64_t bytesRead = 0;
    unsigned pausesMs = 0;    // every fixed pause of the press, the DTR pulse included
    bool completed = false;   // the road reached its completion text with no wait on the line

    std::uint64_t LineBytes() const { return bytesWritten + bytesRead; }
    // The line time at 19200 baud, 10 bits a byte: the bound of any road on a real line.
    double LineSeconds() const;
};

// The firmware version korvel-sim reports so that the press takes `road` (the bootloader road
// with the challenge entry).
unsigned FirmwareVersionFor(ERoad road);

// Runs one press of `road` against the model and records it.
SRoadScript RecordRoad(ERoad road);
