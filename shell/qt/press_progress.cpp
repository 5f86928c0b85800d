#include "shell/qt/press_progress.h"

#include "services/window_texts.h"

CPressProgress::CPressProgress(QWidget* parent) : QProgressBar(parent)
{
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
    setRange(0, kWholeRoadPermille);
    setAccessibleName(QString::fromLatin1(kProgressAccessibleName));
    hide();
}

void CPressProgress::Report(const SProgress& progress)
{
    const SRoadBar bar = m_road.Report(progress, CRoadProgress::CClock::now());
    setFormat(QString::fromStdString(bar.Text()));
    setValue(bar.permille);
    if (isHidden()) {
        show();
        emit Shown();
    }
}

void CPressProgress::Start()
{
    hide();
    m_road.Start();
}

void CPressProgress::Finish(bool completed)
{
    if (!completed || isHidden()) {
        hide();
        return;
    }
    setFormat(QString::fromLatin1(kRoadCompletedBarText));
    setValue(maximum());
}
