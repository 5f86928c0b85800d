#pragma once
// The station: several programmers updated at once, each port's road in a process of its own
// (a road's state is the process's), which the station starts, reads and supervises. It keeps
// a row for every port it has shown, asks a view to show them, keeps the report and stops its
// roads at their next exchange. One object under three views: the terminal's (korvel-update),
// the Qt station window's and the native one's; each is told what changed and gives orders.
//
// Threads: Run runs the station on the caller's thread and calls the view there; every command
// may come from any thread, before or during Run, and wakes the station at once. On Linux a
// road's process ends when the thread that started it does (its parent-death signal): a window
// calls Run on one thread that lives as long as the station.
//
// Stops: StopAll orders every road to stop (it ends within about 0.1 s, with a reply due or
// not); a road still running a second later is named in OnMessage, and one still running past
// the longest exchange and a few seconds is killed and reported. StopAll again ends every road
// at once. A road that ended without its end record (killed, crashed) gets one from the
// station, and its port loses the exclusive flag the road left on it.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "station/road_event.h"

// --yes / --no: the answer to every row's socket question; kAsk leaves it to the view, which
// calls Answer.
enum class EStationAnswer { kAsk, kYes, kNo };

struct SStationOptions {
    // The korvel-update executable that runs each road (never /proc/self/exe: the roads' processes
    // are to be named korvel-update): korvel-update's own path, or the one beside a window's.
    std::string roadProgram;
    std::vector<std::string> ports;   // started at once
    bool allPorts = false;            // start every port the port list offers
    bool watch = false;               // start each programmer plugged in
    bool check = false;               // every road started at once is a check (`--check`)
    bool stayOpen = false;   // a window's station: Run does not end when idle, but on Finish()
    EStationAnswer answer = EStationAnswer::kAsk;
    std::string reportFile;   // "" for none
    std::string devRoot;      // where ports are listed and watched ("" = the platform's)
};

enum class ERowState { kListed, kRunning, kAsking, kStopping, kEnded };

struct SStationRow {
    std::size_t id = 0;   // stable for the station's life; rows are never removed
    std::string port;     // as named
    std::string label;    // as a person knows it: "FT232R USB UART A12345 - ttyUSB0"
    ERowState state = ERowState::kListed;
    bool check = false;          // its road is (or was) a check
    ERoad road = ERoad::kNone;   // until it shows; a check's: the one a press would take
    std::string phase;           // "program memory write"
    int percent = -1;            // of the whole road, -1 while none
    std::string left;            // "0:42 left", "" while unknown
    std::string status;          // the last status text
    std::string question;        // the socket road's question, while kAsking
    std::string note;            // before or beside the road: another opener, a refusal
    ERoadResult result = ERoadResult::kFailed;   // once kEnded
    // Completed: the completion box ("Upgrade completed! Remove power and put PIC18F252 in DIL
    // socket."), or the completion text; a check: what a press would do; failed: the status
    // text with the first error box; stopped: where.
    std::string resultText;
    std::string letteredBox;   // the first error box ("Communication error 15b")
    std::string detail;        // what the failure means and what to do; what the station did
    std::chrono::steady_clock::duration elapsed{};
};

struct SStationSummary {
    unsigned completed = 0, checked = 0, noAnswer = 0, failed = 0, stopped = 0, running = 0;
    std::string Text() const;   // "3 completed, 1 failed, 2 running"
    // Counts `row` where it stands; a row only listed counts nowhere.
    void Count(const SStationRow& row);
};

// What a view is told, on the station's own thread (the one inside Run); a window posts it to
// its UI thread.
class IStationView {
public:
    virtual ~IStationView() = default;
    // A new row, or a change in one.
    virtual void OnRowChanged(const SStationRow& row) = 0;
    // Every event as it came, with its port (the line view, the report's reader).
    virtual void OnEvent(const SStationRow& /*row*/, const SRoadEvent& /*event*/) {}
    // The station's own words: watching..., cannot watch..., the demonstration line, still
    // waiting for ...
    virtual void OnMessage(const std::string& text) = 0;
    // The rows counted, after every change in one and once more at the end.
    virtual void OnSummary(const SStationSummary& /*summary*/) {}
    // Run is about to return.
    virtual void OnFinished(const std::vector<SStationRow>& rows) = 0;
};

class CStation {
public:
    // The exit statuses Run returns, as korvel-update's own.
    static constexpr int kAllCompleted = 0, kNotAllCompleted = 1, kCannotStart = 2, kStopped = 130;

    CStation(SStationOptions options, IStationView* view);
    // Stops every road still running and waits (bounded); no road's process outlives it.
    ~CStation();
    CStation(const CStation&) = delete;
    CStation& operator=(const CStation&) = delete;

    // Runs to the end and returns the exit status: 0 when every road completed (or checked
    // with an answer), 1 otherwise, 130 when one was stopped, 2 when the report cannot be
    // written.
    int Run();

    // Commands: any thread, any time (before or during Run); each wakes the station at once.
    void ListPorts();                 // a row (kListed) for every offered port not yet shown
    void Update(std::size_t rowId);   // start (or start again) that row's road
    void UpdateAll();                 // every row that is not running
    void Check(std::size_t rowId);    // a --check road on that row
    void CheckAll();
    void Stop(std::size_t rowId);   // that road stops at its next exchange
    // Every road stops at its next exchange; asked again, every road ends at once. `how` is in
    // the user's words ("Ctrl-C", "Stop all", "the window's close").
    void StopAll(const std::string& how);
    void Answer(std::size_t rowId, bool yes);   // the socket road's question on that row
    void SetWatch(bool on);
    void Finish();   // a stayOpen station ends once its roads have

private:
    class CImpl;
    std::unique_ptr<CImpl> m_impl;
};
