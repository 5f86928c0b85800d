#include "station/station.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "image/firmware_image.h"
#include "serial/port_list.h"
#include "services/open_failure_words.h"
#include "services/printable_text.h"
#include "services/report_file.h"
#include "services/road_model.h"
#include "services/window_texts.h"
#include "station/port_identity.h"
#include "station/port_restore.h"
#include "station/port_watch.h"
#include "station/road_process.h"
#include "update/front_end.h"
#include "update/update_procedure.h"

namespace {

using CClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr auto kWatchSettle = milliseconds(500);
// The longest the loop sleeps with a deadline ahead: deadlines are seconds apart, and every
// event, command and stop wakes it at once anyway.
constexpr auto kDeadlineLook = milliseconds(250);

// What the road model says a road can take at full timeouts is the road's alone: its process
// also starts, opens its port and writes its events, and a loaded machine runs it late. Twice
// the road's figure covers all of that and still ends a hung road within minutes.
constexpr double kRoadLimitMargin = 2;
// A road's process sends an event at every progress report (only the views thin them), so one
// that has sent nothing for longer than a road can go between two reports (its way in, a phase's
// end and the next one's first unit, the configuration's opening) is hung.
constexpr auto kLongestQuiet =
    milliseconds(milliseconds::rep(kRoadLimitMargin * kLongestRoadSilenceMs));
// A road's process running for longer than the longer road whole is overdue.
constexpr auto kLongestRoad = milliseconds(milliseconds::rep(kRoadLimitMargin * kLongestRoadMs));

// After a stop order a road ends within a tenth of a second (its port's waits are cut); one
// that has not after the longest exchange and a few seconds more is not going to, and is ended.
// The station says whom it is waiting for once the first second has passed.
constexpr auto kStopSaid = milliseconds(1000);
constexpr auto kStopBound = milliseconds(kWriteTimeoutMs + kReplyTimeoutMs + 3000);
// Asked to end at once, a road puts its port back and ends in milliseconds; this is its bound.
constexpr auto kEndAtOnceBound = milliseconds(1000);

std::chrono::milliseconds QuietLimit()
{
    // For tests, which cannot wait six minutes for a hung road.
    if (const char* limit = std::getenv("KORVEL_STATION_QUIET_LIMIT_MS"); limit && *limit)
        return milliseconds(std::atoll(limit));
    return kLongestQuiet;
}

// For tests, which would wait the whole bound for a road that cannot stop.
std::chrono::milliseconds StopBound()
{
    if (const char* limit = std::getenv("KORVEL_STATION_STOP_LIMIT_MS"); limit && *limit)
        return milliseconds(std::atoll(limit));
    return kStopBound;
}

std::string Duration(CClock::duration duration)
{
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

struct SMessage {
    enum EKind { kLine, kClosed, kPortsChanged, kCommand } kind;
    std::size_t row = 0;
    std::string text;
    std::function<void()> command;
};

// What the station's threads (one reader a road, the port watch, the commands) hand the loop.
class CMessageQueue {
public:
    void Push(SMessage message)
    {
        bool wake;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            // The loop takes everything at once: only the first message since it did wakes it.
            wake = m_messages.empty();
            m_messages.push_back(std::move(message));
        }
        if (wake)
            m_ready.notify_one();
    }
    // Everything that has come, waiting at most `wait` for the first.
    std::deque<SMessage> PopAll(CClock::duration wait)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait_for(lock, wait, [this] { return !m_messages.empty(); });
        return std::exchange(m_messages, {});
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<SMessage> m_messages;
};

// One row and the road that runs (or last ran) on it.
struct SRoad {
    SStationRow row;
    std::string identity;   // the device behind the port's name
    std::unique_ptr<CRoadProcess> process;
    std::thread reader;
    CClock::time_point started, lastEvent;
    bool running = false;
    bool replugged = false;           // the port came again while this road ran
    bool killedAsHung = false;        // quiet for longer than a road can be
    bool killedAsOverdue = false;     // running for longer than a road can take
    bool killedAsUnstopped = false;   // still running long after its stop order
    bool endedAtOnce = false;         // asked to end at once (a second stop)
    bool killedAfterEnd = false;      // asked to end at once, and did not in time
    std::optional<CClock::time_point> stopOrdered, endOrdered;
    std::string stopHow;
    bool stopSaid = false;
    CClock::time_point askedAt;   // when its question began to wait for the user
    CClock::duration waited{};    // how long its questions waited, which no road's time is
    std::string lastSeen;
    std::string instruction;   // a box that tells the user what to do (move the chip)
    std::optional<SRoadEvent> end;
    std::string foundSettings;   // what the road's port is to get back, should the road die
};

}   // namespace

void SStationSummary::Count(const SStationRow& row)
{
    if (row.state == ERowState::kListed)
        return;
    if (row.state != ERowState::kEnded)
        ++running;
    else if (row.result == ERoadResult::kStopped)
        ++stopped;
    else if (row.check)
        ++(row.result == ERoadResult::kCompleted ? checked : noAnswer);
    else
        ++(row.result == ERoadResult::kCompleted ? completed : failed);
}

std::string SStationSummary::Text() const
{
    std::string text;
    const auto add = [&](unsigned count, const char* what) {
        if (count == 0)
            return;
        text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + what;
    };
    add(completed, "completed");
    add(checked, "checked");
    add(noAnswer, "no answer");
    add(failed, "failed");
    add(stopped, "stopped");
    add(running, "running");
    return text.empty() ? "nothing ran" : text;
}

class CStation::CImpl {
public:
    CImpl(SStationOptions options, IStationView* view) : m_options(std::move(options)), m_view(view)
    {
        m_watching = m_options.watch;
    }
    ~CImpl()
    {
        // Every road still running ends at once, putting its port back; one that has not within
        // the bound is killed. The process objects reap them.
        std::size_t running = 0;
        for (auto& road : m_roads)
            if (road->running) {
                road->process->EndAtOnce();
                ++running;
            }
        const auto deadline = CClock::now() + kEndAtOnceBound;
        while (running > 0 && CClock::now() < deadline)
            for (const SMessage& message : m_queue.PopAll(deadline - CClock::now()))
                if (message.kind == SMessage::kClosed) {
                    m_roads[message.row]->running = false;
                    --running;
                }
        for (auto& road : m_roads) {
            if (road->running)
                road->process->Kill();
            if (road->reader.joinable())
                road->reader.join();
        }
    }

    int Run();
    void Push(std::function<void()> command)
    {
        m_queue.Push({SMessage::kCommand, 0, "", std::move(command)});
    }

    // The commands, on the station's thread.
    void ListPorts();
    void Start(std::size_t rowId, bool check);
    void StartAll(bool check);
    void Stop(std::size_t rowId, const std::string& how);
    void StopAll(const std::string& how);
    void Answer(std::size_t rowId, bool yes);
    void SetWatch(bool on);
    void Finish() { m_finishing = true; }

private:
    SRoad& RowFor(const std::string& port, const SPortEntry* entry);
    void StartRoad(SRoad& road, bool check);
    void OnRoadEvent(SRoad& road, const std::string& line);
    void OnClosed(SRoad& road);
    void OnPortsChanged();
    void LookAtDeadlines();
    CClock::duration NextWait() const;
    void Changed(SRoad& road);
    void Report(const SRoadEvent& event);
    SStationSummary Summary() const;
    int ExitStatus() const;
    bool AnyRunning() const;
    bool Done() const;
    std::vector<std::string> OfferedPorts(std::vector<SPortEntry>* entries = nullptr) const;
    SPortListRoots Roots() const;

    SStationOptions m_options;
    IStationView* m_view;
    CMessageQueue m_queue;
    std::vector<std::unique_ptr<SRoad>> m_roads;
    CReportFile m_report;
    bool m_watching = false;
    bool m_stopping = false;       // StopAll came: nothing new starts
    bool m_endingAtOnce = false;   // StopAll came twice
    bool m_finishing = false;
    std::unique_ptr<CPortWatch> m_watch;
    std::set<std::string> m_present;   // ports seen present while watching
    std::optional<CClock::time_point> m_listDue;
};

SPortListRoots CStation::CImpl::Roots() const
{
    SPortListRoots roots = StationPortRoots();
    if (!m_options.devRoot.empty())
        roots.dev = m_options.devRoot;
    return roots;
}

// The ports --all and --watch take: what the port list offers. It shows refused ports (the
// console, this program's terminal) so that a person sees why they are no choice; a station
// never takes them.
std::vector<std::string> CStation::CImpl::OfferedPorts(std::vector<SPortEntry>* entries) const
{
    std::vector<std::string> names;
    for (const SPortEntry& entry : ListSerialPorts(Roots())) {
        if (entry.refusal != EOpenFailureKind::kNone)
            continue;
        names.push_back(entry.name);
        if (entries)
            entries->push_back(entry);
    }
    return names;
}

SRoad& CStation::CImpl::RowFor(const std::string& port, const SPortEntry* entry)
{
    const std::string identity = PortIdentity(port);
    for (auto& road : m_roads)
        if (road->identity == identity)
            return *road;
    auto road = std::make_unique<SRoad>();
    road->row.id = m_roads.size();
    road->row.port = port;
    road->identity = identity;
    std::optional<SPortEntry> listed;
    if (entry) {
        listed = *entry;
    } else {
        // A port named on the command line: the list's entry for its device, when it has one.
        for (const SPortEntry& candidate : ListSerialPorts(Roots()))
            if (candidate.name == port || PortIdentity(candidate.name) == identity)
                listed = candidate;
    }
    road->row.label =
        listed && !listed->description.empty() ? PortEntryLabel(*listed) : PrintableText(port);
    m_roads.push_back(std::move(road));
    Changed(*m_roads.back());
    return *m_roads.back();
}

void CStation::CImpl::Changed(SRoad& road)
{
    if (road.running)
        road.row.elapsed = CClock::now() - road.started;
    m_view->OnRowChanged(road.row);
    // A window that stays open shows the count all along, not only at the end.
    m_view->OnSummary(Summary());
}

void CStation::CImpl::StartRoad(SRoad& road, bool check)
{
    if (road.running || m_stopping)
        return;
    const std::size_t rowId = road.row.id;
    SStationRow fresh;
    fresh.id = rowId;
    fresh.port = road.row.port;
    fresh.label = road.row.label;
    road.row = fresh;
    road.row.check = check;
    road.row.state = ERowState::kRunning;
    road.killedAsHung = road.killedAsOverdue = road.killedAsUnstopped = false;
    road.endedAtOnce = road.killedAfterEnd = false;
    road.stopOrdered.reset();
    road.endOrdered.reset();
    road.stopSaid = false;
    road.replugged = false;
    road.waited = {};
    road.lastSeen.clear();
    road.instruction.clear();
    road.end.reset();
    road.foundSettings.clear();
    road.started = road.lastEvent = CClock::now();
    road.process = std::make_unique<CRoadProcess>();
    std::vector<std::string> args{"--port", road.row.port, "--no-progress"};
    if (check)
        args.push_back("--check");
    // Told beforehand: the road's process answers itself, as one press does.
    if (m_options.answer == EStationAnswer::kYes)
        args.push_back("--yes");
    else if (m_options.answer == EStationAnswer::kNo)
        args.push_back("--no");
    std::string error;
    if (!road.process->Start(m_options.roadProgram, args, &error)) {
        road.row.state = ERowState::kEnded;
        road.row.result = ERoadResult::kFailed;
        road.row.resultText = "could not start its process: " + error;
        Changed(road);
        return;
    }
    road.running = true;
    road.reader = std::thread([this, rowId, process = road.process.get()] {
        std::string line;
        while (process->ReadEvent(&line))
            m_queue.Push({SMessage::kLine, rowId, line, nullptr});
        m_queue.Push({SMessage::kClosed, rowId, "", nullptr});
    });
    Changed(road);
}

void CStation::CImpl::OnRoadEvent(SRoad& road, const std::string& line)
{
    std::optional<SRoadEvent> parsed = ParseRoadEvent(line);
    if (!parsed)
        return;   // not an event of ours: nothing a road's process writes there
    SRoadEvent& event = *parsed;
    event.port = road.row.port;
    road.lastEvent = CClock::now();
    SStationRow& row = road.row;
    switch (event.kind) {
    case ERoadEventKind::kPort:
        road.foundSettings = event.text;
        return;   // the station's alone: nothing to show, nothing for the report
    case ERoadEventKind::kStatus:
        row.status = event.text;
        row.phase.clear();
        row.percent = -1;
        row.left.clear();
        road.lastSeen = "\"" + event.text + "\"";
        break;
    case ERoadEventKind::kBox:
        if (row.letteredBox.empty() && event.style != kBoxOk)
            row.letteredBox = event.text;
        if (event.style == kBoxOk)
            road.instruction = event.text;
        road.lastSeen = "the box \"" + event.text + "\"";
        break;
    case ERoadEventKind::kQuestion:
        if (event.answer == "ask") {
            row.state = ERowState::kAsking;
            row.question = event.text;
            road.askedAt = CClock::now();
            road.lastSeen = "the question about the ZIP socket";
            Changed(road);
            return;   // the answer is what the report keeps
        }
        road.lastSeen = "the question about the ZIP socket, answered " + event.answer;
        break;
    case ERoadEventKind::kProgress:
        row.road = event.road;
        row.phase = event.phase;
        row.percent = event.percent;
        row.left = event.left;
        road.lastSeen =
            event.phase + " " + std::to_string(event.done) + "/" + std::to_string(event.total);
        break;
    case ERoadEventKind::kNote:
        // Said before the road, or beside it: another program has the port open.
        row.note = event.text;
        break;
    case ERoadEventKind::kEnd:
        road.end = event;
        if (event.road != ERoad::kNone)
            row.road = event.road;
        break;
    }
    m_view->OnEvent(row, event);
    Report(event);
    Changed(road);
}

void CStation::CImpl::OnClosed(SRoad& road)
{
    road.reader.join();
    const SRoadExit exit = road.process->Wait();
    road.running = false;
    SStationRow& row = road.row;
    row.elapsed = CClock::now() - road.started;
    row.state = ERowState::kEnded;
    row.question.clear();
    if (road.end) {
        row.result = road.end->result;
        if (row.result == ERoadResult::kCompleted)
            // A socket road's last status text is not its last word: its completion box tells
            // the user what to do with the chip. A check's end says what a press would do.
            row.resultText = row.check && !road.end->text.empty() ? road.end->text
                             : !road.instruction.empty()          ? road.instruction
                                                                  : row.status;
        else if (row.result == ERoadResult::kStopped)
            row.resultText = road.end->text;
        else
            row.resultText =
                row.status + (row.letteredBox.empty() ? "" : " (" + row.letteredBox + ")");
        if (row.result == ERoadResult::kFailed)
            row.detail = road.end->text;
    } else {
        // No end event: the process died or was ended. What it showed last says where.
        const std::string seen = road.lastSeen.empty() ? "nothing" : road.lastSeen;
        row.result = road.endedAtOnce || road.killedAsUnstopped ? ERoadResult::kStopped
                                                                : ERoadResult::kFailed;
        if (road.endedAtOnce)
            row.resultText = "ended at once by a second " + road.stopHow + "; last seen: " + seen;
        else if (road.killedAsUnstopped)
            row.resultText = "ended by the station: still running " + Duration(StopBound()) +
                             " after " + road.stopHow + "; last seen: " + seen;
        else if (road.killedAsHung)
            row.resultText = "stopped by the station: nothing came for " + Duration(QuietLimit()) +
                             ", longer than a road can be quiet; last seen: " + seen;
        else if (road.killedAsOverdue)
            row.resultText = "stopped by the station after " + Duration(kLongestRoad) +
                             ", longer than any road can take; last seen: " + seen;
        else
            row.resultText = "its process ended without finishing the road (" + exit.how +
                             "); last seen: " + seen;
        // A road that asked to end at once put its port back as it went; one that was killed
        // could not, and left the port as it had it (the road's speed, raw, exclusive).
        if (!exit.exited) {
            std::string done, error;
            if (!RestorePort(row.port, road.foundSettings, &done, &error))
                row.detail = "The station could not free the port (" + error +
                             "): unplug the adapter and plug it in again before the next press.";
            else if (!done.empty())
                row.detail = "The station " + done + ": the next press can open it.";
        }
        SRoadEvent event;
        event.time = RoadEventTimeNow();
        event.port = row.port;
        event.kind = ERoadEventKind::kEnd;
        event.result = row.result;
        event.road = row.road;
        event.exitCode = exit.exited ? exit.code : 1;
        event.text = row.resultText + (row.detail.empty() ? "" : " " + row.detail);
        m_view->OnEvent(row, event);
        Report(event);
    }
    Changed(road);
    if (road.replugged && !m_stopping)
        StartRoad(road, false);
}

void CStation::CImpl::ListPorts()
{
    std::vector<SPortEntry> entries;
    OfferedPorts(&entries);
    for (const SPortEntry& entry : entries)
        RowFor(entry.name, &entry);
}

void CStation::CImpl::Start(std::size_t rowId, bool check)
{
    if (rowId < m_roads.size())
        StartRoad(*m_roads[rowId], check);
}

void CStation::CImpl::StartAll(bool check)
{
    for (auto& road : m_roads)
        StartRoad(*road, check);
}

void CStation::CImpl::Stop(std::size_t rowId, const std::string& how)
{
    if (rowId >= m_roads.size() || !m_roads[rowId]->running)
        return;
    SRoad& road = *m_roads[rowId];
    if (road.stopOrdered) {
        // Asked twice: at once, and the road puts its port back as it goes.
        if (!road.endOrdered) {
            road.endedAtOnce = true;
            road.endOrdered = CClock::now();
            road.process->EndAtOnce();
        }
        return;
    }
    road.stopOrdered = CClock::now();
    road.stopHow = how;
    road.process->Send("stop " + how);
    road.row.state = ERowState::kStopping;
    Changed(road);
}

void CStation::CImpl::StopAll(const std::string& how)
{
    if (m_stopping && !m_endingAtOnce) {
        m_endingAtOnce = true;
        bool any = false;
        for (auto& road : m_roads)
            if (road->running) {
                road->stopHow = how;
                Stop(road->row.id, how);
                any = true;
            }
        if (any)
            m_view->OnMessage("ended every road at once (" + how +
                              "): each road's process puts its own port's settings back");
        return;
    }
    m_stopping = true;
    m_watch.reset();
    m_listDue.reset();
    for (auto& road : m_roads)
        if (road->running && !road->stopOrdered)
            Stop(road->row.id, how);
}

void CStation::CImpl::Answer(std::size_t rowId, bool yes)
{
    if (rowId >= m_roads.size())
        return;
    SRoad& road = *m_roads[rowId];
    if (!road.running || road.row.state != ERowState::kAsking)
        return;
    road.process->Send(yes ? "yes" : "no");
    road.row.state = road.stopOrdered ? ERowState::kStopping : ERowState::kRunning;
    road.row.question.clear();
    road.lastEvent = CClock::now();
    road.waited += road.lastEvent - road.askedAt;
    Changed(road);
}

void CStation::CImpl::SetWatch(bool on)
{
    if (on == bool(m_watch) || m_stopping)
        return;
    m_watching = on;
    if (!on) {
        m_watch.reset();
        m_listDue.reset();
        m_view->OnMessage("no longer watching for programmers to be plugged in");
        return;
    }
    // What is there now is not plugged in: only what comes from now on.
    const std::vector<std::string> offered = OfferedPorts();
    m_present = std::set<std::string>(offered.begin(), offered.end());
    m_watch = std::make_unique<CPortWatch>();
    std::string error;
    if (!m_watch->Start(
            Roots().dev,
            [this] {
                m_queue.Push({SMessage::kPortsChanged, 0, "", nullptr});
            },
            &error)) {
        m_watch.reset();
        m_watching = false;
        m_view->OnMessage("cannot watch for adapters: " + error);
        return;
    }
    m_view->OnMessage(m_options.stayOpen
                          ? "watching for programmers to be plugged in"
                          : "watching for programmers to be plugged in; Ctrl-C ends.");
}

void CStation::CImpl::LookAtDeadlines()
{
    const auto now = CClock::now();
    std::vector<std::string> waitingFor;
    for (auto& road : m_roads) {
        if (!road->running)
            continue;
        if (road->endOrdered) {
            if (now - *road->endOrdered > kEndAtOnceBound && !road->killedAfterEnd) {
                road->killedAfterEnd = true;
                road->process->Kill();
            }
            continue;
        }
        if (road->stopOrdered) {
            if (now - *road->stopOrdered > StopBound()) {
                road->killedAsUnstopped = road->killedAfterEnd = true;
                road->endOrdered = now;
                road->process->Kill();
            } else if (now - *road->stopOrdered > kStopSaid && !road->stopSaid) {
                road->stopSaid = true;
                waitingFor.push_back(PrintableText(road->row.port));
            }
            continue;
        }
        if (road->row.state == ERowState::kAsking || road->killedAsHung || road->killedAsOverdue)
            continue;
        if (now - road->lastEvent > QuietLimit()) {
            road->killedAsHung = true;
            road->process->Kill();
        } else if (now - road->started - road->waited > kLongestRoad) {
            road->killedAsOverdue = true;
            road->process->Kill();
        }
    }
    if (!waitingFor.empty()) {
        std::string ports;
        for (const std::string& port : waitingFor)
            ports += (ports.empty() ? "" : ", ") + port;
        m_view->OnMessage("still waiting for the road" +
                          std::string(waitingFor.size() > 1 ? "s" : "") + " on " + ports +
                          " to stop; each is ended " + Duration(StopBound()) + " after the stop");
    }
}

CClock::duration CStation::CImpl::NextWait() const
{
    CClock::duration wait = AnyRunning() ? kDeadlineLook : CClock::duration(std::chrono::hours(1));
    if (m_listDue)
        wait = std::min(wait, std::max(CClock::duration::zero(), *m_listDue - CClock::now()));
    return wait;
}

void CStation::CImpl::OnPortsChanged()
{
    std::vector<SPortEntry> entries;
    OfferedPorts(&entries);
    std::set<std::string> now;
    for (const SPortEntry& entry : entries) {
        now.insert(entry.name);
        if (m_present.count(entry.name))
            continue;
        m_present.insert(entry.name);
        SRoad& road = RowFor(entry.name, &entry);
        if (road.running)
            road.replugged = true;
        else
            StartRoad(road, false);
    }
    // A port that went away is new again when it comes back: plugged in again, updated again.
    for (auto it = m_present.begin(); it != m_present.end();) {
        if (now.count(*it)) {
            ++it;
            continue;
        }
        m_view->OnMessage(PrintableText(*it) + " was unplugged");
        it = m_present.erase(it);
    }
}

void CStation::CImpl::Report(const SRoadEvent& event)
{
    m_report.Write(RoadEventJson(event) + "\n");
}

bool CStation::CImpl::AnyRunning() const
{
    return std::any_of(m_roads.begin(), m_roads.end(),
                       [](const auto& road) { return road->running; });
}

bool CStation::CImpl::Done() const
{
    if (AnyRunning())
        return false;
    if (m_options.stayOpen)
        return m_finishing;
    return m_stopping || m_finishing || !m_watching;
}

SStationSummary CStation::CImpl::Summary() const
{
    SStationSummary summary;
    for (const auto& road : m_roads)
        summary.Count(road->row);
    return summary;
}

int CStation::CImpl::ExitStatus() const
{
    const SStationSummary summary = Summary();
    if (summary.stopped > 0)
        return kStopped;
    const bool all = summary.completed + summary.checked > 0 && summary.failed == 0 &&
                     summary.noAnswer == 0 && summary.running == 0;
    return all ? kAllCompleted : kNotAllCompleted;
}

int CStation::CImpl::Run()
{
    if (!m_options.reportFile.empty()) {
        std::string why;
        if (!m_report.Open(m_options.reportFile, &why)) {
            m_view->OnMessage("cannot write the report " + PrintableText(m_options.reportFile) +
                              ": " + why);
            m_view->OnFinished({});
            return kCannotStart;
        }
    }
    // Every road's process reads the image from its own program; the station checks it once,
    // so a broken image is one message and not one a port.
    UsableImage();
    if (FirmwareBuildInfo().isDemonstration)
        m_view->OnMessage(kDemonstrationImageText);

    std::vector<SPortEntry> offered;
    if (m_options.allPorts)
        OfferedPorts(&offered);
    for (const std::string& port : m_options.ports)
        RowFor(port, nullptr);
    for (const SPortEntry& entry : offered)
        RowFor(entry.name, &entry);
    StartAll(m_options.check);
    if (m_options.watch) {
        m_watching = false;
        SetWatch(true);
    }

    while (!Done()) {
        for (SMessage& message : m_queue.PopAll(NextWait())) {
            switch (message.kind) {
            case SMessage::kLine:
                OnRoadEvent(*m_roads[message.row], message.text);
                break;
            case SMessage::kClosed:
                OnClosed(*m_roads[message.row]);
                break;
            case SMessage::kCommand:
                message.command();
                break;
            case SMessage::kPortsChanged:
                // udev makes the stable name a moment after the device: list once it has.
                if (m_watch)
                    m_listDue = CClock::now() + kWatchSettle;
                break;
            }
        }
        if (m_listDue && CClock::now() >= *m_listDue) {
            m_listDue.reset();
            if (m_watch)
                OnPortsChanged();
        }
        LookAtDeadlines();
    }
    m_watch.reset();
    m_view->OnSummary(Summary());
    std::vector<SStationRow> rows;
    for (const auto& road : m_roads)
        rows.push_back(road->row);
    // A record with lines missing is said last, and a station whose roads all completed is no
    // success without it: the line that keeps the record relies on it.
    if (!m_report.Failure().empty())
        m_view->OnMessage(ReportFailureText(m_options.reportFile, m_report.Failure()));
    m_view->OnFinished(rows);
    const int status = ExitStatus();
    return status == kAllCompleted && !m_report.Failure().empty() ? kNotAllCompleted : status;
}

CStation::CStation(SStationOptions options, IStationView* view)
    : m_impl(std::make_unique<CImpl>(std::move(options), view))
{}

CStation::~CStation() = default;

int CStation::Run()
{
    return m_impl->Run();
}

void CStation::ListPorts()
{
    m_impl->Push([impl = m_impl.get()] { impl->ListPorts(); });
}

void CStation::Update(std::size_t rowId)
{
    m_impl->Push([impl = m_impl.get(), rowId] { impl->Start(rowId, false); });
}

void CStation::UpdateAll()
{
    m_impl->Push([impl = m_impl.get()] { impl->StartAll(false); });
}

void CStation::Check(std::size_t rowId)
{
    m_impl->Push([impl = m_impl.get(), rowId] { impl->Start(rowId, true); });
}

void CStation::CheckAll()
{
    m_impl->Push([impl = m_impl.get()] { impl->StartAll(true); });
}

void CStation::Stop(std::size_t rowId)
{
    m_impl->Push([impl = m_impl.get(), rowId] { impl->Stop(rowId, "the Stop button"); });
}

void CStation::StopAll(const std::string& how)
{
    m_impl->Push([impl = m_impl.get(), how] { impl->StopAll(how); });
}

void CStation::Answer(std::size_t rowId, bool yes)
{
    m_impl->Push([impl = m_impl.get(), rowId, yes] { impl->Answer(rowId, yes); });
}

void CStation::SetWatch(bool on)
{
    m_impl->Push([impl = m_impl.get(), on] { impl->SetWatch(on); });
}

void CStation::Finish()
{
    m_impl->Push([impl = m_impl.get()] { impl->Finish(); });
}

SPortListRoots StationPortRoots()
{
    SPortListRoots roots;
    roots.dev = StationDevRoot();
    // For tests: a folder standing in for /sys, with the adapters' USB records.
    if (const char* sys = std::getenv("KORVEL_SYS_ROOT"); sys && *sys)
        roots.sys = sys;
    return roots;
}
