#pragma once
// How far a road has come: a bar with the phase, the share done and the time left.

#include <QElapsedTimer>
#include <QProgressBar>

#include "update/front_end.h"

class CPressProgress final : public QProgressBar {
    Q_OBJECT

public:
    explicit CPressProgress(QWidget* parent);

    // Shows the bar at `progress`; a new phase restarts the estimate.
    void Report(const SProgress& progress);
    // Hides the bar until the next report.
    void Finish();

    // "1:05 left" from the time spent and the share done; empty while there is too little to
    // go by. Exposed for the tests.
    static QString TimeLeftText(qint64 elapsedMs, int done, int total);

signals:
    void Shown();

private:
    QElapsedTimer m_phaseClock;
    EPhase m_phase = EPhase::kFlashWrite;
    int m_lastDone = -1;
};
