#include "cli/station/station_orders.h"

#include <cstdio>
#include <cstring>

#include "cli/cli_options.h"
#include "cli/station/event_front_end.h"
#include "serial/stop_request.h"
#include "services/printable_text.h"
#include "update/front_end.h"

namespace {
constexpr char kStopOrder[] = "stop ";
}   // namespace

CStationOrders::CStationOrders(std::atomic<bool>* stop, CEventFrontEnd* events)
    : m_stop(stop), m_events(events), m_reader([this] { ReadOrders(); })
{}

CStationOrders::~CStationOrders()
{
    // The reader may sit in a read of stdin until the station goes; the process's end ends it.
    m_reader.detach();
}

void CStationOrders::ReadOrders()
{
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        line[std::strcspn(line, "\r\n")] = '\0';
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (std::strncmp(line, kStopOrder, std::strlen(kStopOrder)) == 0) {
            if (m_stopName.empty())
                m_stopName = line + std::strlen(kStopOrder);
            RequestStop(*m_stop);   // a reply due is not waited for to its timeout
        } else if (std::strcmp(line, "yes") == 0 || std::strcmp(line, "no") == 0) {
            m_answer = std::strcmp(line, "yes") == 0 ? kAnswerYes : kAnswerNo;
        }
        m_changed.notify_all();
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopName.empty())
        m_stopName = "the station's end";
    RequestStop(*m_stop);
    m_changed.notify_all();
}

int CStationOrders::Ask(const std::string& text)
{
    SRoadEvent ask;
    ask.kind = ERoadEventKind::kQuestion;
    ask.text = text;
    ask.answer = "ask";
    std::unique_lock<std::mutex> lock(m_mutex);
    m_answer.reset();
    lock.unlock();
    m_events->Emit(ask);
    lock.lock();
    m_changed.wait(lock, [this] { return m_answer.has_value() || m_stop->load(); });
    return m_stop->load() ? kAnswerNo : *m_answer;
}

std::string CStationOrders::StopName() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopName;
}

bool OpenPressEvents(const SCliOptions& options, std::atomic<bool>* stop, CCliFrontEnd& frontEnd,
                     CEventFrontEnd& events, std::unique_ptr<CStationOrders>* station)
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
    *station = std::make_unique<CStationOrders>(stop, &events);
    CStationOrders* orders = station->get();
    frontEnd.SetAsker([orders](const std::string& text) { return orders->Ask(text); });
    return true;
}
