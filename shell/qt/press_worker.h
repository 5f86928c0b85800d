#pragma once
// One press of "U P D A T E" on a thread of its own. The worker holds nothing of the window: it
// reaches it only through queued signals, and a box is a request the window answers. When the
// window goes first it abandons the worker, and the press ends without anyone to show it to.

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/qt/qt_status_line.h"
#include "update/front_end.h"
#include "update/update_procedure.h"

class CPressWorker final : public QObject {
    Q_OBJECT

public:
    CPressWorker();
    // Abandons the press and waits for its thread, which then ends without waiting on anyone.
    ~CPressWorker() override;

    CPressWorker(const CPressWorker&) = delete;
    CPressWorker& operator=(const CPressWorker&) = delete;

    // Runs the press on `portName`; once per worker.
    void Start(const std::string& portName);
    // The window's answer to the box last requested.
    void Answer(int answer);
    // No one will show the press any more: it stops at the next exchange boundary, its texts go
    // nowhere and its boxes are answered as a closed box would answer them.
    void Abandon();

    // The press running on the calling thread, if any: where the protocol's seam sends its calls.
    static CPressWorker* OnThisThread();
    // Called on the press's own thread.
    int AskBox(const std::string& text, unsigned style);
    void Pause(unsigned milliseconds);
    void ShowProgress(const SProgress& progress);
    void ShowOtherOpeners(const std::string& device, const std::vector<SDeviceOpener>& openers);

signals:
    void StatusText(const QString& text);
    // Answered through Answer(); the press waits for it.
    void BoxRequested(const QString& text, unsigned style);
    void Progress(const SProgress& progress);
    // Other processes have the port open: said before the road starts, in the detail line's words.
    void OtherOpeners(const QString& text);
    // The press's last word; the thread ends right after it.
    void Finished(const SPressOutcome& outcome);

private:
    void Run(const std::string& portName);

    std::mutex m_mutex;
    std::condition_variable m_wake;      // an answer came, or the window went
    std::optional<int> m_answer;         // guarded by m_mutex
    std::atomic<bool> m_abandoned{false};   // set under m_mutex; also the press's stop request
    CQtStatusLine m_statusLine;
    std::thread m_thread;
};
