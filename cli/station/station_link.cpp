#include "cli/station/station_link.h"

#include <cstdio>
#include <cstring>

#include "cli/station/event_front_end.h"
#include "update/front_end.h"

namespace {
constexpr char kStopOrder[] = "stop ";
} // namespace

CStationLink::CStationLink(std::atomic<bool>* stop, CEventFrontEnd* events)
    : m_stop(stop), m_events(events), m_reader([this] { ReadOrders(); })
{
}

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
        } else if (std::strcmp(line, "yes") == 0 || std::strcmp(line, "no") == 0) {
            m_answer = std::strcmp(line, "yes") == 0 ? kAnswerYes : kAnswerNo;
        }
        m_changed.notify_all();
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopName.empty())
        m_stopName = "the station's end";
    m_stop->store(true);
    m_changed.notify_all();
}

int CStationLink::Ask(const std::string& text)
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

std::string CStationLink::StopName() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopName;
}
