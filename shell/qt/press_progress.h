#pragma once
// How far the road has come: one bar for the whole road, with the phase and the time left.

#include <QProgressBar>

#include "services/road_progress.h"
#include "update/front_end.h"

class CPressProgress final : public QProgressBar {
    Q_OBJECT

public:
    explicit CPressProgress(QWidget* parent);

    // A new press: the bar hides until its first report.
    void Start();
    // Shows the bar at `progress` within the whole road.
    void Report(const SProgress& progress);
    // The press has ended: a `completed` road's bar stays at its end and says so until the next
    // press; any other hides.
    void Finish(bool completed);

signals:
    void Shown();

private:
    CRoadProgress m_road;
};
