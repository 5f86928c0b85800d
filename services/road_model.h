#pragma once
// Both roads as the line sees them, from a process's first exchange to its last: every piece
// with the bytes it puts on the line, its requests, its reads and its fixed pauses. The progress
// bar weighs the pieces by their bytes and the time left by their round trips; the station
// bounds a road's silences and its whole length by what the same pieces cost at full timeouts.
// One table a road, so the bar and the station's limits can never disagree about a road, and a
// test holds the tables to the roads themselves. No toolkit here.

#include <algorithm>
#include <cstddef>
#include <span>

#include "bootloader/bootloader_protocol.h"
#include "bootloader/bootloader_version.h"
#include "image/firmware_image.h"
#include "serial/programmer_line.h"
#include "services/road_progress.h"
#include "socket_road/socket_protocol.h"
#include "socket_road/swapped_pairs.h"
#include "update/dtr_pulse.h"
#include "update/front_end.h"
#include "update/state_probe.h"
#include "update/update_procedure.h"

// Some piece of a road: `work` is what the bar and the time left weigh (a pause counted as the
// bytes the line could have carried meanwhile); `reads` are its exchanges, each a read after
// its request or alone, each of which may wait out the reply timeout as each request may wait
// out the write timeout; `pauseMs` its fixed pauses.
struct SRoadPiece {
    SRoadWork work;
    double reads = 0;
    double pauseMs = 0;
};

constexpr SRoadWork operator+(SRoadWork a, SRoadWork b)
{
    return {a.lineBytes + b.lineBytes, a.roundTrips + b.roundTrips};
}
constexpr SRoadWork operator-(SRoadWork a, SRoadWork b)
{
    return {a.lineBytes - b.lineBytes, a.roundTrips - b.roundTrips};
}
constexpr SRoadWork operator*(double times, SRoadWork work)
{
    return {times * work.lineBytes, times * work.roundTrips};
}
constexpr SRoadPiece operator+(SRoadPiece a, SRoadPiece b)
{
    return {a.work + b.work, a.reads + b.reads, a.pauseMs + b.pauseMs};
}
constexpr SRoadPiece operator*(double times, SRoadPiece piece)
{
    return {times * piece.work, times * piece.reads, times * piece.pauseMs};
}

// One phase of a road: what comes between the last unit of the phase before (or the road's
// opening) and its own first unit, its units, and what follows its last unit. Progress is
// reported after every unit, and once before the first.
struct SRoadStretch {
    EPhase phase;
    SRoadPiece lead;
    int units;
    SRoadPiece unit;
    SRoadPiece tail;
};

// A road: what comes before its first progress report (the wake-up, the probe and version
// questions, the way in), then its phases. The last phase's tail is what follows the road's
// last report.
struct SRoadTable {
    SRoadPiece opening;
    std::span<const SRoadStretch> stretches;
};

namespace road_model {

constexpr double kLineBytesPerMs = double(kLineBaudRate) / kLineBitsPerByte / 1000;

// A fixed pause.
constexpr SRoadPiece Paused(unsigned ms)
{
    return {{ms * kLineBytesPerMs, 0}, 0, double(ms)};
}
// A request and its reply, `bytes` both ways together: a round trip, which a USB adapter can
// hold up by its latency timer.
constexpr SRoadPiece Answered(double bytes)
{
    return {{bytes, 1}, 1, 0};
}
// Bytes the programmer sends unasked, read at once: a streamed reply costs the adapter's timer
// only once.
constexpr SRoadPiece Streamed(double bytes)
{
    return {{bytes, 0}, 1, 0};
}

constexpr SRoadPiece kNothing = {};
constexpr double kEchoedCommand = 2;   // the command byte and its echo
constexpr SRoadPiece kCommand = Answered(kEchoedCommand);
constexpr SRoadPiece kVersionQuery = Answered(kVersionQueryBytes + kVersionReplyLength);
constexpr SRoadPiece kStateQuery = Answered(2);

constexpr SRoadPiece kWakeUp = Paused(kDtrOffMs + kDtrSettleMs + kDtrSettleExtraMs);

// Bootloader road. Its longest way in: firmware that asks the challenge.
constexpr int kFlashBlocks = int((kProgramAreaSize - kBootloaderAreaSize) / kBlockBytes);
constexpr int kEepromBlocks = int(kEepromAreaSize / kBlockBytes);
constexpr SRoadPiece kWriteFrame = Answered(double(kWriteFrameBytes) + 1);   // with its answer
constexpr SRoadPiece kVerifyBlock =
    Answered(double(kVerifyRequestBytes) + VerifyReplyLength(kBootloaderVersionTrailerTwo));
constexpr SRoadPiece kBetweenPhases = Paused(kBetweenPhasesMs);
constexpr SRoadPiece kBootloaderOpening = kWakeUp + kStateQuery + kVersionQuery + Answered(1 + 2) +
                                          kChallengeRounds * Answered(2) + Paused(kAfterEntryMs) +
                                          Answered(1 + kVersionReplyBytes) + kBetweenPhases;
constexpr SRoadStretch kBootloaderStretches[] = {
    {EPhase::kFlashWrite, kNothing, kFlashBlocks, kWriteFrame, kNothing},
    {EPhase::kFlashVerify, kBetweenPhases, kFlashBlocks, kVerifyBlock, kNothing},
    {EPhase::kEepromWrite, kBetweenPhases, kEepromBlocks, kWriteFrame, kNothing},
    {EPhase::kEepromVerify, kBetweenPhases, kEepromBlocks, kVerifyBlock,
     Paused(kBeforeFinishMs) + kCommand},
};

// Socket road. The question between its version and DV questions is the user's time, not the
// road's; counting across it keeps the opening an upper bound all the same.
constexpr int kProgramBlocks = int(kProgramAreaSize / kSocketBlockBytes);
constexpr int kEepromPairs = int(kEepromAreaSize / kSocketPairBytes);
constexpr int kEepromSocketBlocks = int(kEepromAreaSize / kSocketBlockBytes);
constexpr SRoadPiece kClosingByte = Streamed(1);
constexpr SRoadPiece kSetUp =
    Answered(1 + 1) + Answered(1 + 1) + Answered(kFirstParameterBlockSize + 1) + Answered(1 + 1) +
    Answered(kSecondParameterBlockSize + 1) + Answered(1 + kSetupFinishReplyBytes);
constexpr SRoadPiece kSocketOpening = kWakeUp + kStateQuery + kVersionQuery + Paused(kBeforeDvMs) +
                                      kVersionQuery + Paused(kBeforeSocketMs) + kSetUp;
// The eight-byte group ('h', eight out, nine back) and the nine bytes the programmer sends
// after it.
constexpr SRoadPiece kEightAndNine = kCommand + Answered(8 + 9) + Streamed(9);
constexpr SRoadPiece kSelectorSequence = 6 * kCommand;
// 'p', its value repeated back with one byte more, and the selector sequence of the register.
constexpr SRoadPiece kRegisterWrite = kCommand + Answered(2 + 3) + kSelectorSequence;
constexpr SRoadPiece kClosingWrite = kCommand + Answered(2 + 3);
constexpr SRoadStretch kSocketStretches[] = {
    {EPhase::kProgramWrite, kCommand, kProgramBlocks, Answered(2.0 * kSocketBlockBytes),
     kClosingByte},
    {EPhase::kProgramVerify, kCommand, kProgramBlocks, Streamed(kSocketBlockBytes), kClosingByte},
    {EPhase::kDataEepromWrite, kCommand, kEepromPairs, Answered(4), kClosingByte},
    {EPhase::kDataEepromVerify, kCommand, kEepromSocketBlocks, Streamed(kSocketBlockBytes),
     kClosingByte + kEightAndNine + Paused(kBeforeConfigurationMs)},
    {EPhase::kConfiguration, kSelectorSequence, kConfigurationRowCount, kRegisterWrite,
     kClosingWrite + Paused(kAfterConfigurationMs)},
};

}   // namespace road_model

constexpr SRoadTable kBootloaderRoad = {road_model::kBootloaderOpening,
                                        road_model::kBootloaderStretches};
constexpr SRoadTable kSocketRoad = {road_model::kSocketOpening, road_model::kSocketStretches};

// What `piece` takes when every request waits out the write timeout and every read the reply
// timeout (a read's interval limit runs within its total, never past it).
constexpr double WorstMs(const SRoadPiece& piece)
{
    return piece.work.roundTrips * kWriteTimeoutMs + piece.reads * kReplyTimeoutMs + piece.pauseMs;
}

// The whole of `road`, from its first exchange to its last.
constexpr SRoadPiece WholeRoad(const SRoadTable& road)
{
    SRoadPiece whole = road.opening;
    for (const SRoadStretch& stretch : road.stretches)
        whole = whole + stretch.lead + double(stretch.units) * stretch.unit + stretch.tail;
    return whole;
}

// The longest `road` can go without a progress report at full timeouts: before its first
// unit, between two units, across a phase's end and the next one's first unit, after its last
// unit. A phase's report before its first unit and the status texts are left out: they only
// cut these stretches shorter.
constexpr double LongestSilenceMs(const SRoadTable& road)
{
    const std::span<const SRoadStretch> stretches = road.stretches;
    double longest = WorstMs(road.opening + stretches.front().lead + stretches.front().unit);
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        longest = std::max(longest, WorstMs(stretches[i].unit));
        const SRoadPiece after = i + 1 < stretches.size()
                                     ? stretches[i + 1].lead + stretches[i + 1].unit
                                     : road_model::kNothing;
        longest = std::max(longest, WorstMs(stretches[i].tail + after));
    }
    return longest;
}

// What the station's limits stand on: the longest silence of either road, and the longer road
// whole, both at full timeouts.
constexpr double kLongestRoadSilenceMs =
    std::max(LongestSilenceMs(kBootloaderRoad), LongestSilenceMs(kSocketRoad));
constexpr double kLongestRoadMs =
    std::max(WorstMs(WholeRoad(kBootloaderRoad)), WorstMs(WholeRoad(kSocketRoad)));
