#include "cli/station/event_front_end.h"

#include "cli/station/station_orders.h"
#include "services/check_words.h"
#include "services/open_failure_words.h"

CEventFrontEnd::CEventFrontEnd(CCliFrontEnd& inner, const std::atomic<bool>* stop)
    : m_inner(inner), m_stop(stop)
{}

CEventFrontEnd::~CEventFrontEnd()
{
    // Streams from AddReportFile and AddStream are both owned here, so whoever hands one over must
    // not close it.
    for (std::FILE* stream : m_streams)
        std::fclose(stream);
}

bool CEventFrontEnd::AddReportFile(const std::string& path, std::string* error)
{
    // Appended: a production floor keeps one file for a day of presses.
    return m_report.Open(path, error);
}

void CEventFrontEnd::AddStream(std::FILE* stream)
{
    m_streams.push_back(stream);
}

int CEventFrontEnd::MessageBox(const std::string& text, unsigned style)
{
    // Asked before the event is built, because a question's event carries the answer.
    const int answer = m_inner.MessageBox(text, style);
    SRoadEvent event;
    event.text = text;
    if (IsQuestion(style)) {
        event.kind = ERoadEventKind::kQuestion;
        event.answer = answer == kAnswerYes ? "yes" : "no";
    } else {
        event.kind = ERoadEventKind::kBox;
        event.style = style;
    }
    Emit(event);
    return answer;
}

void CEventFrontEnd::ReportStage(EPressStage stage)
{
    m_inner.ReportStage(stage);
    if (stage != EPressStage::kConnecting || !m_station)
        return;
    SRoadEvent event;
    event.kind = ERoadEventKind::kPort;
    event.text = FoundPortSettings();
    event.time = RoadEventTimeNow();
    event.port = m_port;
    if (!event.text.empty()) {
        std::fputs((RoadEventJson(event) + "\n").c_str(), m_station);
        std::fflush(m_station);
    }
}

void CEventFrontEnd::ReportOtherOpeners(const std::string& device,
                                        const std::vector<SDeviceOpener>& openers)
{
    m_inner.ReportOtherOpeners(device, openers);
    SRoadEvent event;
    event.kind = ERoadEventKind::kNote;
    event.text = DescribeOtherOpeners(device, openers);
    Emit(event);
}

void CEventFrontEnd::ReportProgress(const SProgress& progress)
{
    m_inner.ReportProgress(progress);
    if (progress.total <= 0)
        return;
    const SRoadBar& bar = m_inner.Bar();
    SRoadEvent event;
    event.kind = ERoadEventKind::kProgress;
    event.phase = PhaseName(progress.phase);
    event.done = progress.done;
    event.total = progress.total;
    event.percent = bar.Percent();
    event.left = bar.timeLeft;
    event.road = m_inner.Road();
    Emit(event);
}

void CEventFrontEnd::SetWindowText(const std::string& text)
{
    m_inner.SetWindowText(text);
    SRoadEvent event;
    event.kind = ERoadEventKind::kStatus;
    event.text = text;
    Emit(event);
}

void CEventFrontEnd::Emit(SRoadEvent event)
{
    if (m_streams.empty() && !m_report.IsOpen())
        return;
    event.time = RoadEventTimeNow();
    event.port = m_port;
    if (event.kind != ERoadEventKind::kEnd && m_stop && m_stop->load()) {
        // Progress after the stop is the refused transfer's, not the road's.
        if (event.kind != ERoadEventKind::kProgress)
            m_held.push_back(event);
        return;
    }
    Write(event);
}

void CEventFrontEnd::ReleaseHeld()
{
    // Goes to Write directly: Emit would hold the events again while the stop flag is still set.
    for (const SRoadEvent& event : m_held)
        Write(event);
    m_held.clear();
}

void CEventFrontEnd::End(ERoadResult result, int exitCode, const std::string& text,
                         std::vector<SRecordField> record)
{
    SRoadEvent event;
    event.kind = ERoadEventKind::kEnd;
    event.result = result;
    event.exitCode = exitCode;
    event.text = text;
    event.road = m_inner.Road();
    event.record = std::move(record);
    Emit(event);
}

void CEventFrontEnd::EndCheck(ERoadResult result, int exitCode, const std::string& text,
                              const SCheckOutcome& check, std::vector<SRecordField> record)
{
    SRoadEvent event;
    event.kind = ERoadEventKind::kEnd;
    event.check = true;
    event.result = result;
    event.exitCode = exitCode;
    event.text = text;
    event.road = RoadOf(check.programmer.road);
    event.state = ProgrammerStateName(check);
    event.firmware = int(check.programmer.firmwareVersion);
    event.bootloader = check.bootloaderAsked ? int(check.bootloaderVersion) : 0;
    event.would = CheckVerdict(check);
    event.record = std::move(record);
    Emit(event);
}

void CEventFrontEnd::Write(const SRoadEvent& event)
{
    const std::string line = RoadEventJson(event) + "\n";
    m_report.Write(line);
    for (std::FILE* stream : m_streams) {
        std::fputs(line.c_str(), stream);
        std::fflush(stream);
    }
}
