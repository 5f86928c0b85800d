#include "cli/station/station.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "cli/station/port_watch.h"
#include "cli/station/road_event.h"
#include "cli/station/road_process.h"
#include "cli/station/station_view.h"
#include "cli/stop_request.h"
#include "cli/terminal.h"
#include "image/firmware_image.h"
#include "serial/port_list.h"
#include "services/printable_text.h"
#include "services/window_texts.h"
#include "update/front_end.h"
#include "update/update_procedure.h"

namespace {

using CClock = std::chrono::steady_clock;

constexpr auto kWatchSettle = std::chrono::milliseconds(500);
// How often the main loop looks at the roads' events, the stop flag and the deadlines.
constexpr auto kLookInterval = std::chrono::milliseconds(50);
constexpr auto kIdleLookInterval = std::chrono::milliseconds(250);

// The longest stretch of a road with nothing to show: a run of exchanges between two reports
// (the probe and version at the start, a set-up between two phases), each at most its write and
// reply timeouts, and the longest pause. A road's process quiet for longer is hung.
constexpr unsigned kExchangesBetweenReports = 32;
constexpr unsigned kLongestPauseMs = 1000;
constexpr unsigned kLongestQuietMs =
    kExchangesBetweenReports * (kWriteTimeoutMs + kReplyTimeoutMs + kReplyIntervalMs) +
    kLongestPauseMs;

// The longest a road can take: the socket road, the longer of the two, has about 2,300
// exchanges; twice that many, each waiting out its write and reply timeouts, is past any road.
constexpr unsigned kMostExchanges = 5000;
constexpr auto kLongestRoad =
    std::chrono::milliseconds(std::chrono::milliseconds::rep(kMostExchanges) *
                              (kWriteTimeoutMs + kReplyTimeoutMs + kReplyIntervalMs));

std::chrono::milliseconds QuietLimit()
{
    // For tests, which cannot wait six minutes for a hung road.
    if (const char* limit = std::getenv("KORVEL_STATION_QUIET_LIMIT_MS"); limit && *limit)
        return std::chrono::milliseconds(std::atoll(limit));
    return std::chrono::milliseconds(kLongestQuietMs);
}

std::string Duration(CClock::duration duration)
{
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

// The ports --all and --watch take: what --list-ports offers.
// TODO(portdoor): leave out the entries that the port list marks refused, here, once it does.
// The list shows refused ports (the console, this program's terminal) so that a person sees why
// they are no choice; a station never takes them.
std::vector<std::string> OfferedPorts()
{
    std::vector<std::string> names;
    for (const SPortEntry& entry : ListSerialPorts(StationPortRoots()))
        if (entry.refusal == EOpenFailureKind::kNone)
            names.push_back(entry.name);
    return names;
}

struct SMessage {
    enum EKind { kLine, kClosed, kPortsChanged, kAnswer } kind;
    std::size_t road = 0;
    std::string text;
};

// What the station's threads (one reader a road, the port watch, the terminal) hand the main
// loop.
class CMessageQueue {
public:
    // A road's event lines wait for the main loop's next look (a wake an event would cost the
    // station more than all it does with the event); the rest wakes it at once.
    void Push(SMessage message)
    {
        const bool wake = message.kind != SMessage::kLine;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_messages.push_back(std::move(message));
            m_woken = m_woken || wake;
        }
        if (wake)
            m_ready.notify_one();
    }
    // Everything that has come by the end of `wait`, or at once when something woke it.
    std::deque<SMessage> PopAll(CClock::duration wait)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait_for(lock, wait, [this] { return m_woken; });
        m_woken = false;
        return std::exchange(m_messages, {});
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<SMessage> m_messages;
    bool m_woken = false;
};

struct SRoad {
    std::string port;
    std::unique_ptr<CRoadProcess> process;
    std::thread reader;
    CClock::time_point started, ended, lastEvent;
    bool running = false;
    bool asking = false;            // its question waits for the user
    bool replugged = false;         // the port came again while this road ran
    bool killedAsHung = false;      // quiet for longer than a road can be
    bool killedAsOverdue = false;   // running for longer than a road can take
    CClock::time_point askedAt;     // when its question began to wait for the user
    CClock::duration waited{};      // how long its questions waited, which no road's time is
    std::string road;               // "bootloader", "socket"; "" until it shows
    std::string status;             // the last status text
    std::string letteredBox;        // the first error box: where the road broke
    std::string lastSeen;
    std::string progress;      // "program memory write 37%, 0:42 left"
    std::string question;      // the question waiting for the user
    std::string instruction;   // a box that tells the user what to do (move the chip)
    std::optional<SRoadEvent> end;
    ERoadResult result = ERoadResult::kFailed;
    std::string resultText;
};

class CStation {
public:
    explicit CStation(const SCliOptions& options)
        : m_options(options), m_view(IsTerminal(2)), m_askOnTerminal(IsTerminal(0))
    {}
    ~CStation()
    {
        for (auto& road : m_roads)
            if (road->reader.joinable())
                road->reader.join();
        if (m_terminalReader.joinable())
            m_terminalReader.detach();   // blocked in a read of stdin; the exit ends it
    }

    int Run();

private:
    void StartRoad(const std::string& port);
    void OnLine(std::size_t index, const std::string& line);
    void OnClosed(SRoad& road);
    void OnPortsChanged();
    void OnAnswer(const std::string& line);
    void AskNext();
    void Stop();
    void LookAtDeadlines();
    void Report(const SRoadEvent& event);
    std::vector<SRoadLine> Lines() const;
    void PrintSummary() const;
    int ExitStatus() const;
    bool AnyRunning() const;

    const SCliOptions& m_options;
    CStationView m_view;
    CMessageQueue m_queue;
    std::vector<std::unique_ptr<SRoad>> m_roads;
    std::FILE* m_report = nullptr;
    bool m_askOnTerminal;
    bool m_toldNoTerminal = false;
    std::thread m_terminalReader;
    std::deque<std::size_t> m_questions;   // roads waiting for their question to be asked
    std::optional<std::size_t> m_asking;
    std::atomic<bool> m_stopRequest{false};
    bool m_stopping = false;
    std::unique_ptr<CPortWatch> m_watch;
    std::set<std::string> m_present;   // ports seen present while watching
    std::optional<CClock::time_point> m_listDue;
};

void CStation::StartRoad(const std::string& port)
{
    auto road = std::make_unique<SRoad>();
    road->port = port;
    road->started = road->lastEvent = CClock::now();
    road->process = std::make_unique<CRoadProcess>();
    std::vector<std::string> args{"--port", port, "--no-progress"};
    // Nobody to ask, or told beforehand: the road's process answers itself, as one press does.
    if (m_options.answer == EAnswerMode::kYes)
        args.push_back("--yes");
    else if (m_options.answer == EAnswerMode::kNo || !m_askOnTerminal)
        args.push_back("--no");
    std::string error;
    const std::size_t index = m_roads.size();
    if (!road->process->Start(args, &error)) {
        road->resultText = "could not start its process: " + error;
        road->ended = road->started;
        m_roads.push_back(std::move(road));
        m_view.OnNote(port, m_roads.back()->resultText);
        return;
    }
    road->running = true;
    road->reader = std::thread([this, index, process = road->process.get()] {
        std::string line;
        while (process->ReadLine(&line))
            m_queue.Push({SMessage::kLine, index, line});
        m_queue.Push({SMessage::kClosed, index, ""});
    });
    m_roads.push_back(std::move(road));
}

void CStation::OnLine(std::size_t index, const std::string& line)
{
    SRoad& road = *m_roads[index];
    std::optional<SRoadEvent> parsed = ParseRoadEvent(line);
    if (!parsed)
        return;   // not an event of ours: nothing a road's process writes there
    SRoadEvent& event = *parsed;
    event.port = road.port;
    road.lastEvent = CClock::now();
    switch (event.kind) {
    case ERoadEventKind::kStatus:
        road.status = event.text;
        road.progress.clear();
        road.lastSeen = "\"" + event.text + "\"";
        break;
    case ERoadEventKind::kBox:
        if (road.letteredBox.empty() && event.style != kBoxOk)
            road.letteredBox = event.text;
        if (event.style == kBoxOk)
            road.instruction = event.text;
        road.lastSeen = "the box \"" + event.text + "\"";
        break;
    case ERoadEventKind::kQuestion:
        if (event.answer == "ask") {
            road.asking = true;
            road.askedAt = CClock::now();
            road.question = event.text;
            m_questions.push_back(index);
            road.lastSeen = "the question about the ZIP socket";
            AskNext();
            return;   // the answer is what the report keeps
        }
        road.lastSeen = "the question about the ZIP socket, answered " + event.answer;
        if (event.answer == "no" && m_options.answer == EAnswerMode::kAsk && !m_askOnTerminal &&
            !m_toldNoTerminal) {
            m_toldNoTerminal = true;
            std::fprintf(stderr, "korvel-update: no terminal to ask whether a blank chip is in the "
                                 "ZIP socket: answered No (give --yes to program the chips)\n");
        }
        break;
    case ERoadEventKind::kProgress:
        road.road = event.road;
        road.progress = event.phase + " " + std::to_string(event.percent) + "%" +
                        (event.left.empty() ? "" : ", " + event.left);
        road.lastSeen =
            event.phase + " " + std::to_string(event.done) + "/" + std::to_string(event.total);
        break;
    case ERoadEventKind::kEnd:
        road.end = event;
        road.road = event.road;
        break;
    }
    m_view.OnEvent(event);
    Report(event);
}

void CStation::OnClosed(SRoad& road)
{
    road.reader.join();
    const SRoadExit exit = road.process->Wait();
    road.running = false;
    road.asking = false;
    road.ended = CClock::now();
    if (road.end) {
        road.result = road.end->result;
        road.resultText = road.end->result == ERoadResult::kStopped ? road.end->text : road.status;
        if (road.result != ERoadResult::kStopped && !road.letteredBox.empty())
            road.resultText += " (" + road.letteredBox + ")";
    } else {
        // No end event: the process died or was killed. What it showed last says where.
        road.result = ERoadResult::kFailed;
        const std::string seen = road.lastSeen.empty() ? "nothing" : road.lastSeen;
        if (road.killedAsHung)
            road.resultText = "stopped by the station: nothing came for " + Duration(QuietLimit()) +
                              ", longer than a road can be quiet; last seen: " + seen;
        else if (road.killedAsOverdue)
            road.resultText = "stopped by the station after " + Duration(kLongestRoad) +
                              ", longer than any road can take; last seen: " + seen;
        else
            road.resultText = "its process ended without finishing the road (" + exit.how +
                              "); last seen: " + seen;
        SRoadEvent event;
        event.time = RoadEventTimeNow();
        event.port = road.port;
        event.kind = ERoadEventKind::kEnd;
        event.result = ERoadResult::kFailed;
        event.exitCode = exit.exited ? exit.code : 1;
        event.text = road.resultText;
        m_view.OnEvent(event);
        Report(event);
    }
    m_questions.erase(std::remove_if(m_questions.begin(), m_questions.end(),
                                     [&](std::size_t i) { return m_roads[i].get() == &road; }),
                      m_questions.end());
    if (m_asking && m_roads[*m_asking].get() == &road) {
        m_asking.reset();
        m_view.AskDone();
        AskNext();
    }
    if (road.replugged && !m_stopping) {
        const std::string port = road.port;
        StartRoad(port);
    }
}

void CStation::AskNext()
{
    if (m_asking || m_questions.empty())
        return;
    m_asking = m_questions.front();
    m_questions.pop_front();
    if (!m_terminalReader.joinable()) {
        m_terminalReader = std::thread([this] {
            char line[256];
            while (std::fgets(line, sizeof line, stdin))
                m_queue.Push({SMessage::kAnswer, 0, line});
            m_queue.Push({SMessage::kAnswer, 0, "n"});   // stdin ended: nobody left to say yes
        });
    }
    m_view.Ask(m_roads[*m_asking]->port, m_roads[*m_asking]->question);
}

void CStation::OnAnswer(const std::string& line)
{
    if (!m_asking)
        return;
    SRoad& road = *m_roads[*m_asking];
    const char first = line.empty() ? '\0' : line[0];
    if (first != 'y' && first != 'Y' && first != 'n' && first != 'N') {
        m_view.AskAgain();
        return;
    }
    road.process->Send(first == 'y' || first == 'Y' ? "yes" : "no");
    road.asking = false;
    road.lastEvent = CClock::now();
    road.waited += road.lastEvent - road.askedAt;
    m_asking.reset();
    m_view.AskDone();
    AskNext();
}

void CStation::Stop()
{
    m_stopping = true;
    m_watch.reset();
    const std::string how = StopRequestName();
    for (auto& road : m_roads)
        if (road->running)
            road->process->Send("stop " + (how.empty() ? std::string("the station") : how));
}

void CStation::LookAtDeadlines()
{
    const auto now = CClock::now();
    for (auto& road : m_roads) {
        if (!road->running || road->asking || road->killedAsHung || road->killedAsOverdue)
            continue;
        if (now - road->lastEvent > QuietLimit()) {
            road->killedAsHung = true;
            road->process->Kill();
        } else if (now - road->started - road->waited > kLongestRoad) {
            road->killedAsOverdue = true;
            road->process->Kill();
        }
    }
}

void CStation::OnPortsChanged()
{
    std::set<std::string> now;
    for (const std::string& port : OfferedPorts())
        now.insert(port);
    for (const std::string& port : now) {
        if (m_present.count(port))
            continue;
        m_present.insert(port);
        const auto running = std::find_if(m_roads.begin(), m_roads.end(), [&](const auto& road) {
            return road->running && road->port == port;
        });
        if (running != m_roads.end())
            (*running)->replugged = true;
        else
            StartRoad(port);
    }
    // A port that went away is new again when it comes back: plugged in again, updated again.
    for (auto it = m_present.begin(); it != m_present.end();)
        it = now.count(*it) ? std::next(it) : m_present.erase(it);
}

void CStation::Report(const SRoadEvent& event)
{
    if (!m_report)
        return;
    std::fputs((RoadEventJson(event) + "\n").c_str(), m_report);
    std::fflush(m_report);
}

std::vector<SRoadLine> CStation::Lines() const
{
    std::vector<SRoadLine> lines;
    for (const auto& road : m_roads) {
        std::string text;
        if (!road->running)
            // A socket road's last status text is not its last word: the box tells the user
            // what to do with the chip.
            text = road->resultText +
                   (road->result == ERoadResult::kCompleted && !road->instruction.empty()
                        ? "  " + road->instruction
                        : std::string());
        else if (road->asking)
            text = road->question;
        else if (m_stopping)
            text = "stopping at the next exchange" +
                   (road->progress.empty() ? std::string() : " (" + road->progress + ")");
        else if (!road->progress.empty())
            text = road->progress;
        else
            text = road->status.empty() ? "starting" : road->status;
        lines.push_back({road->port, text});
    }
    return lines;
}

bool CStation::AnyRunning() const
{
    return std::any_of(m_roads.begin(), m_roads.end(),
                       [](const auto& road) { return road->running; });
}

void CStation::PrintSummary() const
{
    if (m_roads.empty()) {
        std::printf("No programmer was updated: %s\n",
                    m_options.watch ? "none was plugged in." : "no serial ports found.");
        return;
    }
    std::size_t portWidth = 4, roadWidth = 4;
    for (const auto& road : m_roads) {
        portWidth = std::max(portWidth, PrintableText(road->port).size());
        roadWidth = std::max(roadWidth, road->road.size());
    }
    const auto row = [&](const std::string& port, const std::string& way, const std::string& time,
                         const std::string& result) {
        std::printf("%-*s  %-*s  %5s  %s\n", int(portWidth), port.c_str(), int(roadWidth),
                    way.c_str(), time.c_str(), result.c_str());
    };
    std::printf("\n");
    row("port", "road", "time", "result");
    for (const auto& road : m_roads)
        row(PrintableText(road->port), road->road.empty() ? "-" : road->road,
            Duration(road->ended - road->started), PrintableText(road->resultText));
    // What each failed road means and what to do, as one press ends with it; and what the user
    // is still to do with a chip that a socket road programmed.
    for (const auto& road : m_roads) {
        if (road->end && road->result == ERoadResult::kFailed && !road->end->text.empty())
            std::printf("%s: %s\n", PrintableText(road->port).c_str(),
                        PrintableText(road->end->text).c_str());
        else if (road->result == ERoadResult::kCompleted && !road->instruction.empty())
            std::printf("%s: %s\n", PrintableText(road->port).c_str(),
                        PrintableText(road->instruction).c_str());
    }
    std::fflush(stdout);
}

int CStation::ExitStatus() const
{
    const bool stopped = std::any_of(m_roads.begin(), m_roads.end(), [](const auto& road) {
        return road->result == ERoadResult::kStopped;
    });
    if (stopped)
        return kExitInterrupted;
    const bool completed =
        !m_roads.empty() && std::all_of(m_roads.begin(), m_roads.end(), [](const auto& road) {
            return road->result == ERoadResult::kCompleted;
        });
    return completed ? kExitCompleted : kExitNotCompleted;
}

int CStation::Run()
{
    if (!m_options.reportFile.empty()) {
        m_report = std::fopen(m_options.reportFile.c_str(), "ab");
        if (!m_report) {
            std::fprintf(stderr, "korvel-update: cannot write the report %s\n",
                         PrintableText(m_options.reportFile).c_str());
            return kExitUsage;
        }
    }
    CatchStopRequests(&m_stopRequest);

    std::vector<std::string> ports = m_options.ports;
    if (m_options.allPorts || m_options.watch) {
        const std::vector<std::string> offered = OfferedPorts();
        m_present.insert(offered.begin(), offered.end());
        if (m_options.allPorts)
            for (const std::string& port : offered)
                if (std::find(ports.begin(), ports.end(), port) == ports.end())
                    ports.push_back(port);
    }
    for (const std::string& port : ports)
        StartRoad(port);
    if (m_options.watch) {
        m_watch = std::make_unique<CPortWatch>();
        std::string error;
        if (!m_watch->Start(
                StationDevRoot(),
                [this] {
                    m_queue.Push({SMessage::kPortsChanged, 0, ""});
                },
                &error)) {
            std::fprintf(stderr, "korvel-update: cannot watch for adapters: %s\n", error.c_str());
            m_watch.reset();
            Stop();
        } else {
            // Said before the first road's line, so the block of lines stays below it.
            std::fprintf(
                stderr, "korvel-update: watching for programmers to be plugged in; Ctrl-C ends.\n");
        }
    }

    for (;;) {
        if (!m_stopping && m_stopRequest.load())
            Stop();
        if (!AnyRunning() && (m_stopping || !m_options.watch))
            break;
        // Watching with nothing running, there is only the stop flag to look at (a signal
        // handler cannot wake the loop), and the port watch wakes it for a change.
        auto wait = AnyRunning() ? kLookInterval : kIdleLookInterval;
        if (m_listDue)
            wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(std::max(
                                      CClock::duration::zero(), *m_listDue - CClock::now())));
        for (const SMessage& message : m_queue.PopAll(wait)) {
            switch (message.kind) {
            case SMessage::kLine:
                OnLine(message.road, message.text);
                break;
            case SMessage::kClosed:
                OnClosed(*m_roads[message.road]);
                break;
            case SMessage::kAnswer:
                OnAnswer(message.text);
                break;
            case SMessage::kPortsChanged:
                // udev makes the stable name a moment after the device: list once it has.
                if (!m_stopping)
                    m_listDue = CClock::now() + kWatchSettle;
                break;
            }
        }
        if (m_listDue && CClock::now() >= *m_listDue) {
            m_listDue.reset();
            if (!m_stopping)
                OnPortsChanged();
        }
        LookAtDeadlines();
        if (m_view.DrawDue(m_roads.size()))
            m_view.Draw(Lines());
    }
    m_view.Finish(Lines());
    PrintSummary();
    if (m_report)
        std::fclose(m_report);
    return ExitStatus();
}

}   // namespace

SPortListRoots StationPortRoots()
{
    SPortListRoots roots;
    roots.dev = StationDevRoot();
    if (const char* sys = std::getenv("KORVEL_SYS_ROOT"); sys && *sys)
        roots.sys = sys;
    return roots;
}

bool IsStation(const SCliOptions& options)
{
    return options.ports.size() > 1 || options.allPorts || options.watch;
}

int RunStation(const SCliOptions& options)
{
    // Every road's process reads the image from this same program; the station itself only
    // checks it once, so a broken image is one message and not one a port.
    UsableImage();
    // Said once, before any road starts: the roads' own processes say nothing of their own.
    if (FirmwareBuildInfo().isDemonstration)
        std::fprintf(stderr, "%s\n", kDemonstrationImageText);
    CStation station(options);
    return station.Run();
}
