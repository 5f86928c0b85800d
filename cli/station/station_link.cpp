#include "cli/station/station_link.h"

#include <cstdio>
#include <cstring>

#include "cli/cli_options.h"
#include "cli/station/event_front_end.h"
#include "cli/stop_request.h"
#include "services/printable_text.h"
#include "update/front_end.h"

namespace {
constexpr char kStopOrder[] = "stop ";
}   // namespace

// m_reader is declared last in the class, so the mutex and the condition exist before the thread
// that uses them starts.
CStationLink::CStationLink(std::atomic<bool>* stop, CEventFrontEnd* events)
    : m_stop(stop), m_events(events), m_reader([this] { ReadOrders(); })
{}

CStationLink::~CStationLink()
{
    // The reader may sit in a read of stdin until the station goes; the process's end ends it.
    m_reader.detach();
}

void CStationLink::ReadOrders()
{
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        line[std::strcspn(line, "\r\n")] = '\0';
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (std::strncmp(line, kStopOrder, std::strlen(kStopOrder)) == 0) {
            if (m_stopName.empty())
                m_stopName = line + std::strlen(kStopOrder);
            m_stop->store(true);
            RequestStop();   // as a signal's: a reply that is due is not waited out
        } else if (std::strcmp(line, "yes") == 0 || std::strcmp(line, "no") == 0) {
            m_answer = std::strcmp(line, "yes") == 0 ? kAnswerYes : kAnswerNo;
        }
        m_changed.notify_all();
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopName.empty())
        m_stopName = "the station's end";
    m_stop->store(true);
    RequestStop();
    m_changed.notify_all();
}

int CStationLink::Ask(const std::string& text)
{
    SRoadEvent ask;
    ask.kind = ERoadEventKind::kQuestion;
    ask.text = text;
    ask.answer = "ask";
    std::unique_lock<std::mutex> lock(m_mutex);
    // Cleared before the question goes out, so a "yes" left from an earlier one cannot answer this
    // one. The lock is let go during Emit so that the reader can store the reply.
    m_answer.reset();
    lock.unlock();
    m_events->Emit(ask);
    lock.lock();
    m_changed.wait(lock, [this] { return m_answer.has_value() || m_stop->load(); });
    return m_stop->load() ? kAnswerNo : *m_answer;
}

std::string CStationLink::StopName() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopName;
}

bool OpenPressEvents(const SCliOptions& options, std::atomic<bool>* stop, CCliFrontEnd& frontEnd,
                     CEventFrontEnd& events, std::unique_ptr<CStationLink>* station)
{
    std::string error;
    if (!options.reportFile.empty() && !events.AddReportFile(options.reportFile, &error)) {
        std::fprintf(stderr, "korvel-update: cannot write the report %s: %s\n",
                     PrintableText(options.reportFile).c_str(), error.c_str());
        return false;
    }
    if (options.eventsPipe.empty())
        return true;
    std::FILE* pipe = OpenEventPipe(options.eventsPipe);
    if (!pipe) {
        std::fprintf(stderr, "korvel-update: --events-fd names no pipe\n");
        return false;
    }
    events.AddStream(pipe);
    events.SetStationStream(pipe);
    EndWithStation();
    *station = std::make_unique<CStationLink>(stop, &events);
    CStationLink* link = station->get();
    frontEnd.SetAsker([link](const std::string& text) { return link->Ask(text); });
    return true;
}
