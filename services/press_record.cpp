#include "services/press_record.h"

#include "services/failure_meanings.h"
#include "services/open_failure_words.h"
#include "update/front_end.h"

void CPressRecord::Start()
{
    *this = CPressRecord();
}

void CPressRecord::NoteStatus(const std::string& text)
{
    m_lastStatus = text;
}

void CPressRecord::NoteBox(const std::string& text, unsigned style, int answer)
{
    if (style == kBoxIconHand && m_firstError.empty())
        m_firstError = text;
    if (style == kBoxOk)
        m_lastNotice = text;
    // A press asks one question, the socket road's: its No is known by the box's kind and
    // answer, whatever its words.
    if (IsQuestion(style) && answer == kAnswerNo)
        m_declined = true;
}

std::string CPressRecord::Detail(const std::string& portName, const SPressOutcome& outcome) const
{
    if (outcome.anotherPressRunning)
        return kAnotherPressRunning;
    if (!outcome.portOpened)
        return DescribeOpenFailure(portName, outcome.openFailure);
    if (outcome.upgraded)
        return m_lastNotice;   // the status line may say nothing of it ("Current operation")
    if (outcome.unplugged)
        return UnpluggedMeaning(m_lastStatus) + " " + kUnpluggedAdvice;
    // Another reader on the line explains a failure better than the exchange it broke.
    const std::string shared =
        DescribeOtherOpeners(outcome.openFailure.device, outcome.otherOpeners);
    const std::string detail = RoadDetail(outcome.transferFailure);
    if (shared.empty() || detail.empty())
        return detail + shared;
    return detail + " " + shared;
}

std::string CPressRecord::RoadDetail(const std::string& transferFailure) const
{
    if (m_declined)
        return std::string(kDeclinedSocketRoad.meaning) + " " + kDeclinedSocketRoad.advice;

    // The status text names the step, the first box the exchange within it; a failure of the
    // closing command has a box and no status text of its own.
    const SFailureMeaning* step = FindFailureMeaning(m_lastStatus);
    const SFailureMeaning* exchange = FindFailureMeaning(m_firstError);
    if (!step && !exchange)
        return {};
    std::string text;
    if (step)
        text = step->meaning;
    // The system's reason beside the first meaning: "The line dropped during the program-memory
    // write: Input/output error." tells a cable from a driver.
    if (!transferFailure.empty() && !text.empty() && text.back() == '.')
        text.insert(text.size() - 1, ": " + transferFailure);
    if (exchange && exchange != step)
        text += (text.empty() ? "" : " ") + std::string(exchange->meaning);
    return text + " " + (step ? step->advice : exchange->advice);
}
