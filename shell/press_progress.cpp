/*
 * Shows a phase's name, percentage and estimated time left in a bar that stays hidden between
 * runs. Report drives it; Finish resets it, so the next Report starts a fresh clock and emits
 * Shown again.
 */
#include "shell/press_progress.h"

#include <algorithm>

namespace {

// Below this the rate is mostly the start-up of the phase, not its speed.
constexpr qint64 kLeastElapsedMs = 1000;

}  // namespace

CPressProgress::CPressProgress(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
    hide();
}

void CPressProgress::Report(const SProgress& progress)
{
    // A count that goes backwards also restarts the clock: the time already spent would distort
    // the rate.
    if (!m_phaseClock.isValid() || progress.phase != m_phase || progress.done < m_lastDone) {
        m_phase = progress.phase;
        m_phaseClock.start();
    }
    m_lastDone = progress.done;
    // A total of 0 would give the range 0 to 0, which Qt draws as a busy indicator.
    setRange(0, std::max(progress.total, 1));
    setValue(std::clamp(progress.done, 0, std::max(progress.total, 1)));

    QString text = QString::fromLatin1(PhaseName(progress.phase)) + QStringLiteral(" %p%");
    const QString left = TimeLeftText(m_phaseClock.elapsed(), progress.done, progress.total);
    if (!left.isEmpty()) {
        text += QStringLiteral(", ") + left;
    }
    setFormat(text);
    if (isHidden()) {
        show();
        emit Shown();
    }
}

void CPressProgress::Finish()
{
    hide();
    m_phaseClock.invalidate();
    m_lastDone = -1;
}

QString CPressProgress::TimeLeftText(qint64 elapsedMs, int done, int total)
{
    if (done <= 0 || done >= total || elapsedMs < kLeastElapsedMs) {
        return {};
    }
    // Rounds up to whole seconds: 10000 ms for 30 of 100 leaves 23333 ms, shown as 0:24.
    const qint64 leftSeconds = (elapsedMs * (total - done) / done + 999) / 1000;
    return QStringLiteral("%1:%2 left")
        .arg(leftSeconds / 60)
        .arg(leftSeconds % 60, 2, 10, QLatin1Char('0'));
}
