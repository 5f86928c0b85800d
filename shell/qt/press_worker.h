#pragma once
// The Qt window's side of a press (CPressWorker): the press's events become signals, emitted on
// the window's thread. The press only wakes the adapter through a queued signal without
// arguments; what it raised stays in the worker's queue, under the worker's lock, until the
// window's thread takes it. So nothing the press hands over crosses threads inside Qt's event
// queue, and any order of destruction is safe: the adapter abandons and joins the press first.

#include <QObject>
#include <QString>
#include <string>

#include "services/press_worker.h"

class CQtPressWorker final : public QObject {
    Q_OBJECT

public:
    CQtPressWorker();
    ~CQtPressWorker() override;

    CQtPressWorker(const CQtPressWorker&) = delete;
    CQtPressWorker& operator=(const CQtPressWorker&) = delete;

    // Runs the press on `portName`; once per worker.
    void Start(const std::string& portName);
    // The window's answer to the box last requested.
    void Answer(int answer);

signals:
    void StatusText(const QString& text);
    // Answered through Answer(); the press waits for it.
    void BoxRequested(const QString& text, unsigned style);
    void Progress(const SProgress& progress);
    // Other programs have the port open: said before the road, on the detail line.
    void OtherOpeners(const QString& text);
    // The press's last word; the thread ends right after it.
    void Finished(const SPressOutcome& outcome);
    // The press's thread: events wait in the worker. Queued to ShowEvents.
    void EventsWaiting();

private:
    // The window's thread: every event the press raised so far, as signals.
    void ShowEvents();

    CPressWorker m_worker;
};
