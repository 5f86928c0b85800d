#include "services/road_progress.h"

#include <algorithm>
#include <cstdio>

#include "bootloader/bootloader_protocol.h"
#include "bootloader/bootloader_version.h"
#include "image/firmware_image.h"
#include "serial/programmer_line.h"
#include "socket_road/socket_protocol.h"
#include "socket_road/swapped_pairs.h"

namespace {

constexpr double kLineBytesPerMs = double(kLineBaudRate) / kLineBitsPerByte / 1000;
constexpr double PauseBytes(unsigned ms)
{
    return ms * kLineBytesPerMs;
}

constexpr double kEchoedCommand = 2;   // the command byte and its echo
constexpr double kClosingByte = 1;
constexpr double kSelectorSequence = 6 * kEchoedCommand;
constexpr double kRegisterWrite = kEchoedCommand + 2 + 3 + kSelectorSequence;   // 'p', value, reply

// One phase of a road as the line sees it: what comes between its first report and its first
// unit (the pause before it, its command), its units, and what follows the last unit; in bytes
// on the line, and in round trips: requests whose reply is waited for, each of which a USB
// adapter can hold up by its latency timer (a streamed reply costs it only once).
struct SStretch {
    EPhase phase;
    SRoadWork lead;
    int units;
    SRoadWork unit;
    SRoadWork tail;
};

constexpr int kFlashBlocks = int((kProgramAreaSize - kBootloaderAreaSize) / kBlockBytes);
constexpr int kEepromBlocks = int(kEepromAreaSize / kBlockBytes);
constexpr double kWriteFrame = double(kWriteFrameBytes) + 1;   // the frame and its answer
constexpr double kVerifyBlock =
    double(kVerifyRequestBytes) + VerifyReplyLength(kBootloaderVersionTrailerTwo);

constexpr SRoadWork kPauseBetweenPhases = {PauseBytes(kBetweenPhasesMs), 0};
constexpr SRoadWork kNothing = {0, 0};

// The pause before the first write lies before the road's first report.
constexpr SStretch kBootloaderRoad[] = {
    {EPhase::kFlashWrite, kNothing, kFlashBlocks, {kWriteFrame, 1}, kNothing},
    {EPhase::kFlashVerify, kPauseBetweenPhases, kFlashBlocks, {kVerifyBlock, 1}, kNothing},
    {EPhase::kEepromWrite, kPauseBetweenPhases, kEepromBlocks, {kWriteFrame, 1}, kNothing},
    {EPhase::kEepromVerify, kPauseBetweenPhases, kEepromBlocks, {kVerifyBlock, 1}, kNothing},
};

constexpr int kProgramBlocks = int(kProgramAreaSize / kSocketBlockBytes);
constexpr int kEepromPairs = int(kEepromAreaSize / kSocketPairBytes);
constexpr int kEepromSocketBlocks = int(kEepromAreaSize / kSocketBlockBytes);
// The eight-byte group ('h', eight out, nine back) and the nine bytes read after it.
constexpr double kEightAndNine = kEchoedCommand + 8 + 9 + 9;

// A command and its echo; a streamed block (the programmer sends the memory unasked); a piece
// sent and answered.
constexpr SRoadWork kCommand = {kEchoedCommand, 1};
constexpr SRoadWork Streamed(double bytes)
{
    return {bytes, 0};
}
constexpr SRoadWork Answered(double bytes)
{
    return {bytes, 1};
}

constexpr SStretch kSocketRoad[] = {
    {EPhase::kProgramWrite, kCommand, kProgramBlocks, Answered(2.0 * kSocketBlockBytes),
     Streamed(kClosingByte)},
    {EPhase::kProgramVerify, kCommand, kProgramBlocks, Streamed(kSocketBlockBytes),
     Streamed(kClosingByte)},
    {EPhase::kDataEepromWrite, kCommand, kEepromPairs, Answered(4), Streamed(kClosingByte)},
    {EPhase::kDataEepromVerify,
     kCommand,
     kEepromSocketBlocks,
     Streamed(kSocketBlockBytes),
     {kClosingByte + kEightAndNine + PauseBytes(kBeforeConfigurationMs), 2}},
    // The selector's six echoed bytes, then per register 'p', its value and its selector.
    {EPhase::kConfiguration,
     {kSelectorSequence, 6},
     kConfigurationRowCount,
     {kRegisterWrite, 8},
     kNothing},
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

// The work of `road` up to `progress` (`done`), and of the whole road to its last unit.
struct SRoadPosition {
    SRoadWork done;
    SRoadWork whole;
};

template <std::size_t N>
SRoadPosition PositionOn(const SStretch (&road)[N], const SProgress& progress)
{
    SRoadWork before = kNothing;
    SRoadWork at = kNothing;
    for (const SStretch& stretch : road) {
        if (stretch.phase == progress.phase) {
            const double share = progress.total > 0
                                     ? std::clamp(double(progress.done) / progress.total, 0.0, 1.0)
                                     : 0.0;
            at = before + stretch.lead + (share * stretch.units) * stretch.unit;
        }
        before = before + stretch.lead + double(stretch.units) * stretch.unit + stretch.tail;
    }
    return {at, before - road[N - 1].tail};
}

}   // namespace

std::string SRoadBar::Text() const
{
    std::string text = std::string(phaseName) + " " + std::to_string(Percent()) + "%";
    if (!timeLeft.empty())
        text += ", " + timeLeft;
    return text;
}

void CRoadProgress::Start()
{
    *this = CRoadProgress();
}

SRoadBar CRoadProgress::Report(const SProgress& progress, CClock::time_point now)
{
    if (!m_started) {
        m_started = true;
        m_start = now;
    }
    const SRoadPosition position = RoadOf(progress.phase) == ERoad::kSocket
                                       ? PositionOn(kSocketRoad, progress)
                                       : PositionOn(kBootloaderRoad, progress);
    const int permille = int(1000 * position.done.lineBytes / position.whole.lineBytes);
    // The bar never falls, and the time left is reckoned from the same point of the road.
    if (permille >= m_permille) {
        m_done = position.done;
        m_left = position.whole - position.done;
    }
    m_permille = std::max(m_permille, std::clamp(permille, 0, 1000));

    SRoadBar bar;
    bar.permille = m_permille;
    bar.phaseName = PhaseName(progress.phase);
    bar.timeLeft =
        m_permille >= 1000
            ? std::string()
            : TimeLeftText(
                  std::chrono::duration_cast<std::chrono::milliseconds>(now - m_start).count(),
                  m_done, m_left);
    return bar;
}

std::string TimeLeftText(std::int64_t elapsedMs, SRoadWork done, SRoadWork left)
{
    constexpr std::int64_t kLeastElapsedMs = 1000;   // before that, the rate is the start-up's
    if (done.lineBytes <= 0 || left.lineBytes <= 0 || elapsedMs < kLeastElapsedMs)
        return {};
    // The line's own pace is known; what the road took beyond it is put on its round trips,
    // where a slow adapter or a slow programmer spends it. On a line that keeps its pace (or a
    // simulator that beats it) that share is nothing, and the rest goes as the bytes went.
    const double lineMs = done.lineBytes / kLineBytesPerMs;
    const double perTripMs =
        done.roundTrips > 0 ? std::max(0.0, (double(elapsedMs) - lineMs) / done.roundTrips) : 0;
    const auto cost = [&](SRoadWork work) {
        return work.lineBytes / kLineBytesPerMs + perTripMs * work.roundTrips;
    };
    const auto leftMs = std::int64_t(double(elapsedMs) * cost(left) / cost(done));
    const std::int64_t seconds = (leftMs + 999) / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld left", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}
