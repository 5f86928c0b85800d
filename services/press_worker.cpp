#include "services/press_worker.h"

#include <chrono>
#include <utility>

#include "serial/stop_request.h"
#include "services/open_failure_words.h"

// The protocol's seam is one per process, and one press runs at a time in a process. While
// any worker lives the process's front end is this router: a call made on a press's own thread
// goes to that press; a call from anywhere else has no window to ask (its boxes get
// UnansweredBoxAnswer, its pauses sleep). The worker refused because another press runs never
// calls it: its press ends before it raises anything.
class CPressRouter final : public CFrontEnd {
public:
    int MessageBox(const std::string& text, unsigned style) override
    {
        if (t_press == nullptr)
            return UnansweredBoxAnswer(style);
        // The one question of a press is the socket road's: its note comes first, so that the
        // box does not stand over a detail line that has yet to say it.
        if (IsQuestion(style))
            t_press->NoteRoad(ERoad::kSocket);
        return t_press->AskBox(text, style);
    }

    void ReportStage(EPressStage stage) override
    {
        // The socket road's note came with its question, before its transfer: it is said once.
        if (const ERoad road = RoadOf(stage); t_press != nullptr && road != ERoad::kNone)
            t_press->NoteRoad(road);
    }

    void Sleep(unsigned milliseconds) override
    {
        if (t_press != nullptr) {
            t_press->Pause(milliseconds);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

    void ReportProgress(const SProgress& progress) override
    {
        if (t_press != nullptr) {
            SPressEvent event;
            event.kind = SPressEvent::EKind::kProgress;
            event.progress = progress;
            t_press->Raise(std::move(event));
        }
    }

    void ReportOtherOpeners(const std::string& device,
                            const std::vector<SDeviceOpener>& openers) override
    {
        if (t_press != nullptr) {
            SPressEvent event;
            event.kind = SPressEvent::EKind::kNotice;
            event.text = DescribeOtherOpeners(device, openers);
            t_press->Raise(std::move(event));
        }
    }

    static thread_local CPressWorker* t_press;   // the press running on this thread
};

thread_local CPressWorker* CPressRouter::t_press = nullptr;

namespace {

CPressRouter g_router;
std::mutex g_workersMutex;
int g_workers = 0;                 // guarded by g_workersMutex
CFrontEnd* g_previous = nullptr;   // what the router replaced; guarded by g_workersMutex

// Whether a box of `style` can give `answer`.
bool IsAnswerOf(unsigned style, int answer)
{
    return IsQuestion(style) ? answer == kAnswerYes || answer == kAnswerNo : answer == kAnswerOk;
}

}   // namespace

CPressWorker::CPressWorker(std::function<void()> wake) : m_wake(std::move(wake))
{
    const std::lock_guard lock(g_workersMutex);
    if (g_workers++ == 0) {
        g_previous = InstallFrontEnd(&g_router);
    }
}

CPressWorker::~CPressWorker()
{
    Abandon();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    const std::lock_guard lock(g_workersMutex);
    if (--g_workers == 0) {
        InstallFrontEnd(g_previous);
    }
}

void CPressWorker::Start(const std::string& portName)
{
    m_running = true;
    m_portName = portName;
    m_thread = std::thread([this, portName] { Run(portName); });
}

void CPressWorker::NoteRoad(ERoad road)
{
    if (std::exchange(m_roadNoted, true))
        return;
    SPressEvent event;
    event.kind = SPressEvent::EKind::kNotice;
    event.text = AdapterLatencyNote(m_portName, road);
    if (!event.text.empty())
        Raise(std::move(event));
}

void CPressWorker::Run(const std::string& portName)
{
    CPressRouter::t_press = this;
    SPressEvent ended;
    ended.kind = SPressEvent::EKind::kEnded;
    ended.outcome = RunUpdate(portName, this, nullptr, &m_abandoned);
    {
        const std::lock_guard lock(m_mutex);
        m_running = false;
    }
    CPressRouter::t_press = nullptr;
    Raise(std::move(ended));
}

void CPressWorker::Raise(SPressEvent event)
{
    // The wake is made under the lock, so that none is still on its way once Abandon has
    // returned: the window may go right after it.
    const std::lock_guard lock(m_mutex);
    if (m_abandoned) {
        return;
    }
    const bool first = m_events.empty();
    m_events.push_back(std::move(event));
    if (first) {
        m_wake();
    }
}

std::deque<SPressEvent> CPressWorker::TakeEvents()
{
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_events, {});
}

void CPressWorker::Answer(int answer)
{
    {
        const std::lock_guard lock(m_mutex);
        m_answer = answer;
    }
    m_changed.notify_all();
}

void CPressWorker::Abandon()
{
    {
        const std::lock_guard lock(m_mutex);
        // The press's stop request, which cuts its port's waits too: a window that closes
        // does not wait out a reply that is not coming. A press that has ended is not stopped
        // again: the waits it would cut would be the next press's.
        if (m_running)
            RequestStop(m_abandoned);
        else
            m_abandoned = true;
        m_events.clear();
    }
    m_changed.notify_all();
}

int CPressWorker::AskBox(const std::string& text, unsigned style)
{
    {
        const std::lock_guard lock(m_mutex);
        m_answer.reset();
    }
    SPressEvent event;
    event.kind = SPressEvent::EKind::kBox;
    event.text = text;
    event.style = style;
    Raise(std::move(event));

    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_answer.has_value() || m_abandoned; });
    const int answer = m_answer.value_or(UnansweredBoxAnswer(style));
    return IsAnswerOf(style, answer) ? answer : UnansweredBoxAnswer(style);
}

void CPressWorker::Pause(unsigned milliseconds)
{
    // An abandoned press need not keep its pauses: its line is stopped already.
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                       [this] { return m_abandoned.load(); });
}

bool CPressWorker::IsWindow() const
{
    return !m_abandoned;
}

void CPressWorker::SetWindowText(const std::string& text)
{
    SPressEvent event;
    event.kind = SPressEvent::EKind::kStatus;
    event.text = text;
    Raise(std::move(event));
}
