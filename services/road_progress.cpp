#include "services/road_progress.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "bootloader/bootloader_protocol.h"
#include "bootloader/bootloader_version.h"
#include "image/firmware_image.h"
#include "serial/programmer_line.h"
#include "socket/socket_protocol.h"
#include "socket/swapped_pairs.h"

namespace {

constexpr double kLineBytesPerMs = double(kLineBaudRate) / kLineBitsPerByte / 1000;
constexpr double PauseBytes(unsigned ms) { return ms * kLineBytesPerMs; }

constexpr double kEchoedCommand = 2;   // the command byte and its echo
constexpr double kClosingByte = 1;
constexpr double kSelectorSequence = 6 * kEchoedCommand;
constexpr double kRegisterWrite = kEchoedCommand + 2 + 3 + kSelectorSequence;   // 'p', value, reply

// One phase of a road as the line sees it: what comes between its first report and its first
// unit (the pause before it, its command), its units, and what follows the last unit.
struct SStretch {
    EPhase phase;
    double leadBytes;
    int units;
    double unitBytes;
    double tailBytes;
};

constexpr int kFlashBlocks = int((kProgramAreaSize - kBootloaderAreaSize) / kBlockBytes);
constexpr int kEepromBlocks = int(kEepromAreaSize / kBlockBytes);
constexpr double kWriteFrame = double(kWriteFrameBytes) + 1;   // the frame and its answer
constexpr double kVerifyBlock =
    double(kVerifyRequestBytes) + VerifyReplyLength(kBootloaderVersionTrailerTwo);

// The pause before the first write lies before the road's first report.
constexpr SStretch kBootloaderRoad[] = {
    {EPhase::kFlashWrite, 0, kFlashBlocks, kWriteFrame, 0},
    {EPhase::kFlashVerify, PauseBytes(kBetweenPhasesMs), kFlashBlocks, kVerifyBlock, 0},
    {EPhase::kEepromWrite, PauseBytes(kBetweenPhasesMs), kEepromBlocks, kWriteFrame, 0},
    {EPhase::kEepromVerify, PauseBytes(kBetweenPhasesMs), kEepromBlocks, kVerifyBlock, 0},
};

constexpr int kProgramBlocks = int(kProgramAreaSize / kSocketBlockBytes);
constexpr int kEepromPairs = int(kEepromAreaSize / kSocketPairBytes);
constexpr int kEepromSocketBlocks = int(kEepromAreaSize / kSocketBlockBytes);
// The eight-byte group ('h', eight out, nine back) and the nine bytes read after it.
constexpr double kEightAndNine = kEchoedCommand + 8 + 9 + 9;

constexpr SStretch kSocketRoad[] = {
    {EPhase::kProgramWrite, kEchoedCommand, kProgramBlocks, 2.0 * kSocketBlockBytes, kClosingByte},
    {EPhase::kProgramVerify, kEchoedCommand, kProgramBlocks, kSocketBlockBytes, kClosingByte},
    {EPhase::kDataEepromWrite, kEchoedCommand, kEepromPairs, 4, kClosingByte},
    {EPhase::kDataEepromVerify, kEchoedCommand, kEepromSocketBlocks, kSocketBlockBytes,
     kClosingByte + kEightAndNine + PauseBytes(kBeforeConfigurationMs)},
    {EPhase::kConfiguration, kSelectorSequence, kConfigurationRowCount, kRegisterWrite, 0},
};

template <std::size_t N>
bool Holds(const SStretch (&road)[N], EPhase phase)
{
    return std::any_of(std::begin(road), std::end(road),
                       [phase](const SStretch& stretch) { return stretch.phase == phase; });
}

// Bytes of `road` up to `progress`, and of the whole road (to its last unit).
template <std::size_t N>
int PermilleOf(const SStretch (&road)[N], const SProgress& progress)
{
    double before = 0;
    double at = 0;
    for (const SStretch& stretch : road) {
        if (stretch.phase == progress.phase) {
            const double share = progress.total > 0
                ? std::clamp(double(progress.done) / progress.total, 0.0, 1.0) : 0.0;
            at = before + stretch.leadBytes + share * stretch.units * stretch.unitBytes;
        }
        before += stretch.leadBytes + stretch.units * stretch.unitBytes + stretch.tailBytes;
    }
    const double whole = before - road[N - 1].tailBytes;
    return int(1000 * at / whole);
}

} // namespace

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
    const int permille = Holds(kSocketRoad, progress.phase) ? PermilleOf(kSocketRoad, progress)
                                                            : PermilleOf(kBootloaderRoad, progress);
    m_permille = std::max(m_permille, std::clamp(permille, 0, 1000));

    SRoadBar bar;
    bar.permille = m_permille;
    bar.phaseName = PhaseName(progress.phase);
    bar.timeLeft = TimeLeftText(
        std::chrono::duration_cast<std::chrono::milliseconds>(now - m_start).count(), m_permille);
    return bar;
}

std::string TimeLeftText(std::int64_t elapsedMs, int permille)
{
    constexpr std::int64_t kLeastElapsedMs = 1000;   // before that, the rate is the start-up's
    if (permille <= 0 || permille >= 1000 || elapsedMs < kLeastElapsedMs)
        return {};
    const std::int64_t leftMs = elapsedMs * (1000 - permille) / permille;
    const std::int64_t seconds = (leftMs + 999) / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld left", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}
