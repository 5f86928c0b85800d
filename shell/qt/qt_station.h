#pragma once
// The station window's side of a station (CStation): the station runs on a thread of its own,
// and what it tells its view waits here, under a lock, until the window's thread takes it
// (woken by a queued signal without arguments). So nothing the station hands over crosses
// threads inside Qt's event queue, and any order of destruction is safe: this object stops the
// roads, ends the station and joins its thread before it goes.

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "station/station.h"

class CQtStation final : public QObject, private IStationView {
    Q_OBJECT

public:
    explicit CQtStation(SStationOptions options);
    ~CQtStation() override;

    CQtStation(const CQtStation&) = delete;
    CQtStation& operator=(const CQtStation&) = delete;

    // Runs the station on its thread; once.
    void Start();
    // Its commands, from any thread.
    CStation& Station() { return *m_station; }
    // Ends the station once its roads have (Finish), waits for its thread and returns Run's
    // exit status; -1 for a station never started.
    int Finish();

signals:
    // The window's thread, in the order the station told them.
    void RowChanged(const SStationRow& row);
    void Message(const QString& text);
    void SummaryChanged(const SStationSummary& summary);
    // Run has returned with `status`; the thread is about to end.
    void Ended(int status);
    // The station's thread: news waits. Queued to ShowNews.
    void NewsWaiting();

private:
    struct SNews {
        enum class EKind { kRow, kMessage, kSummary, kEnded } kind = EKind::kRow;
        SStationRow row;
        std::string text;
        SStationSummary summary;
        int status = 0;
    };

    void OnRowChanged(const SStationRow& row) override;
    void OnMessage(const std::string& text) override;
    void OnSummary(const SStationSummary& summary) override;
    void OnFinished(const std::vector<SStationRow>& rows) override;
    void Post(SNews news);
    // The window's thread: every piece of news so far, as signals.
    void ShowNews();

    // A person reads a row ten times a second at most; sixteen roads report far more often.
    QTimer m_showTimer;
    std::chrono::steady_clock::time_point m_lastShown;
    std::mutex m_lock;
    std::vector<SNews> m_news;                      // under m_lock
    std::map<std::size_t, std::size_t> m_rowNews;   // under m_lock: a row's place in m_news
    int m_exitStatus = -1;                          // written by the thread, read once it is joined
    std::unique_ptr<CStation> m_station;
    std::thread m_thread;
};
