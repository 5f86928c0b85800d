#include "services/road_progress.h"

#include <algorithm>
#include <cstdio>

#include "services/road_model.h"

namespace {

// The work of `road` up to `progress` (`done`), and of the whole road to its last unit.
struct SRoadPosition {
    SRoadWork done;
    SRoadWork whole;
};

// The road's bar starts at its first report: the opening lies before it.
SRoadPosition PositionOn(const SRoadTable& road, const SProgress& progress)
{
    SRoadWork before = {};
    SRoadWork at = {};
    for (const SRoadStretch& stretch : road.stretches) {
        if (stretch.phase == progress.phase) {
            const double share = progress.total > 0
                                     ? std::clamp(double(progress.done) / progress.total, 0.0, 1.0)
                                     : 0.0;
            at = before + stretch.lead.work + (share * stretch.units) * stretch.unit.work;
        }
        before = before + stretch.lead.work + double(stretch.units) * stretch.unit.work +
                 stretch.tail.work;
    }
    return {at, before - road.stretches.back().tail.work};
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
    const int permille =
        int(kWholeRoadPermille * position.done.lineBytes / position.whole.lineBytes);
    // The bar never falls, and the time left is reckoned from the same point of the road.
    if (permille >= m_permille) {
        m_done = position.done;
        m_left = position.whole - position.done;
    }
    m_permille = std::max(m_permille, std::clamp(permille, 0, kWholeRoadPermille));

    SRoadBar bar;
    bar.permille = m_permille;
    bar.phaseName = PhaseName(progress.phase);
    bar.timeLeft =
        m_permille >= kWholeRoadPermille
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
    const double lineMs = done.lineBytes / road_model::kLineBytesPerMs;
    const double perTripMs =
        done.roundTrips > 0 ? std::max(0.0, (double(elapsedMs) - lineMs) / done.roundTrips) : 0;
    const auto cost = [&](SRoadWork work) {
        return work.lineBytes / road_model::kLineBytesPerMs + perTripMs * work.roundTrips;
    };
    const auto leftMs = std::int64_t(double(elapsedMs) * cost(left) / cost(done));
    const std::int64_t seconds = (leftMs + 999) / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld left", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}
