#pragma once
// The opening every press shares with a check: "Connecting....", the DTR pulse, the state probe
// and, from a programmer whose firmware runs, the version query; then the road decision that
// follows from the answers. A press goes on along the road it chose; a check only says which.

#include <cstdint>
#include <functional>

#include "update/device_link.h"
#include "update/front_end.h"

// The road a press takes, or where it ends before any road, from what the programmer said.
enum class ERoadChoice {
    kNoAnswer,         // the state probe failed: "Communication error 2!"
    kUnknownState,     // no state code came: "Unknown device state! Please check your hardware!"
    kExhausted,        // no further updates: "Device could not be updated any more! ..."
    kVersionFailed,    // the version query failed: "Communication error 3"
    kTransfer,         // in its bootloader: the transfer at once
    kPlainEntry,       // firmware 121 to 127: the bootloader entry without the challenge
    kChallengeEntry,   // firmware 128 and up: the entry with the challenge
    kSocket,           // firmware 120 and lower: the socket road, a blank chip in the ZIP socket
};

struct SProgrammerAnswer {
    std::int32_t state = 0;              // 0xED, 0xEE, 0xEF, or 0 for none of them
    std::uint32_t firmwareVersion = 0;   // from "SV\r"; 0 when it was not asked
    ERoadChoice road = ERoadChoice::kNoAnswer;
};

// The road decision, from the state (and, while the firmware runs, its version).
ERoadChoice ChooseRoad(std::int32_t state, std::uint32_t firmwareVersion);

// Runs the opening on `link` and decides the road. Where a press ends before its road (every
// choice but the four roads), the status line has been given the text it ends with.
SProgrammerAnswer AskProgrammer(CDeviceLink& link, const std::function<bool(bool)>& dropDtr);

// The road the choice sends a press along; kNone where the press ends before any road.
constexpr ERoad RoadOf(ERoadChoice choice)
{
    switch (choice) {
    case ERoadChoice::kTransfer:
    case ERoadChoice::kPlainEntry:
    case ERoadChoice::kChallengeEntry:
        return ERoad::kBootloader;
    case ERoadChoice::kSocket:
        return ERoad::kSocket;
    case ERoadChoice::kNoAnswer:
    case ERoadChoice::kUnknownState:
    case ERoadChoice::kExhausted:
    case ERoadChoice::kVersionFailed:
        break;
    }
    return ERoad::kNone;
}

// Whether the press goes on along a road after the opening.
constexpr bool TakesARoad(ERoadChoice road)
{
    return RoadOf(road) != ERoad::kNone;
}
