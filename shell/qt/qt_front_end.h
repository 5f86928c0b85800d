#pragma once
// The window's side of the protocol's seam. The press runs on a worker thread; its boxes and
// progress are shown by the window's thread, in the order the procedure raises them, and the
// worker waits for each box's answer before it goes on. Pauses sleep on the worker.

#include <QPointer>
#include <QWidget>

#include "services/press_record.h"
#include "shell/qt/press_progress.h"
#include "update/front_end.h"

class CQtFrontEnd final : public CFrontEnd {
public:
    // Boxes are owned by `owner` and noted in `record` (may be null) once answered; progress
    // goes to `progress` (may be null).
    CQtFrontEnd(QWidget* owner, CPressProgress* progress, CPressRecord* record = nullptr);
    ~CQtFrontEnd() override;

    CQtFrontEnd(const CQtFrontEnd&) = delete;
    CQtFrontEnd& operator=(const CQtFrontEnd&) = delete;

    int MessageBox(const std::string& text, unsigned style) override;
    void Sleep(unsigned milliseconds) override;
    void ReportProgress(const SProgress& progress) override;

private:
    QPointer<QWidget> m_owner;
    QPointer<CPressProgress> m_progress;
    CPressRecord* m_record;   // used on the owner's thread only
    CFrontEnd* m_previous;
};
