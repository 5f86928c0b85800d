#pragma once
// One press of "U P D A T E" on a thread of its own, for a window that only draws: the Qt
// window and the Windows window both run their presses through this. The press holds nothing
// of the window. What it raises (status texts, boxes, progress, its end) waits in the worker's
// own queue, under the worker's own lock, until the window takes it on the window's thread;
// the press only wakes the window, by a call that posts (a message, a queued signal) and never
// waits on it. A box is a request that the window answers through Answer(), and the press
// waits for that answer. A window that goes abandons the press: it stops at the next exchange
// boundary, keeps no pauses, raises nothing more, and its boxes get what a box no one answers
// gives (UnansweredBoxAnswer: No to the socket road's question).

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "services/adapter_latency.h"
#include "update/front_end.h"
#include "update/update_procedure.h"

// One thing the press raised, for the window to show.
struct SPressEvent {
    enum class EKind {
        kStatus,     // `text` goes on the status line
        kBox,        // a box of `text` and `style`; the press waits for Answer()
        kProgress,   // how far the road has come
        kNotice,     // `text` for the detail line before the road: other programs hold the
                     // port, or the adapter's latency timer will make the chosen road slow
        kEnded,      // the press's last event: `outcome`; the thread ends right after it
    };
    EKind kind = EKind::kStatus;
    std::string text;
    unsigned style = 0;
    SProgress progress{};
    SPressOutcome outcome;
};

class CPressWorker final : private CStatusWindow {
public:
    // `wake` is called on the press's thread when events start to wait for the window (none
    // was waiting before); the window then takes them with TakeEvents. It is called under the
    // worker's lock and must only post (a message, a queued signal); none comes once Abandon
    // has returned.
    explicit CPressWorker(std::function<void()> wake);
    // Abandons the press and waits for its thread, which waits on no window: the stop cuts a
    // reply due, so about a tenth of a second and the pause the press is in.
    ~CPressWorker() override;

    CPressWorker(const CPressWorker&) = delete;
    CPressWorker& operator=(const CPressWorker&) = delete;

    // Runs the press on `portName`; once per worker.
    void Start(const std::string& portName);
    // The window's thread: every event waiting, in the order the press raised them. A box
    // is the last of its batch, since the press waits for its answer.
    std::deque<SPressEvent> TakeEvents();
    // The window's answer to the box last taken. One that the box's buttons cannot give (0
    // from a box whose owner went, say) is taken as no answer.
    void Answer(int answer);
    // No one will show the press any more; also the press's stop request. What was waiting
    // for the window is dropped.
    void Abandon();

private:
    friend class CPressRouter;

    void Run(const std::string& portName);
    // Queues `event` unless the press was abandoned; wakes the window when it was the first.
    void Raise(SPressEvent event);
    // The protocol's seam, on the press's own thread.
    int AskBox(const std::string& text, unsigned style);
    // The press has chosen `road`: once a press, what the adapter's timer costs it.
    void NoteRoad(ERoad road);
    void Pause(unsigned milliseconds);

    // The status line as the press sees it: gone once the press is abandoned.
    bool IsWindow() const override;
    void SetWindowText(const std::string& text) override;

    const std::function<void()> m_wake;
    std::mutex m_mutex;
    std::condition_variable m_changed;      // an answer came, or the press was abandoned
    std::deque<SPressEvent> m_events;       // guarded by m_mutex
    std::optional<int> m_answer;            // guarded by m_mutex
    std::atomic<bool> m_abandoned{false};   // set under m_mutex
    bool m_running = false;                 // the press has begun and not ended; m_mutex
    std::thread m_thread;
    std::string m_portName;     // the press's port; set before its thread starts
    bool m_roadNoted = false;   // the press's own thread only
};
