#pragma once
// How far the road has come: one bar for the whole road, with the phase and the time left.

#include <QProgressBar>

#include "services/road_progress.h"
#include "update/front_end.h"

class CPressProgress final : public QProgressBar {
    Q_OBJECT

public:
    explicit CPressProgress(QWidget* parent);

    // Shows the bar at `progress` within the whole road.
    void Report(const SProgress& progress);
    // Hides the bar until the next press's first report.
    void Finish();

signals:
    void Shown();

private:
    CRoadProgress m_road;
};
