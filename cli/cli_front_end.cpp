#include "cli/cli_front_end.h"

#include <thread>
#include <utility>

#include "cli/terminal.h"
#include "services/open_failure_words.h"

namespace {
constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

constexpr int kStopLookMs = 100;   // how often a wait for the user's answer looks at the stop
}   // namespace

CCliFrontEnd::CCliFrontEnd(EAnswerMode answer, bool progress, const std::atomic<bool>* stop)
    : m_answer(answer), m_stop(stop), m_drawBar(progress && IsTerminal(2))
{}

int CCliFrontEnd::MessageBox(const std::string& text, unsigned style)
{
    if (IsQuestion(style))
        TellRoadChosen(ERoad::kSocket);
    Print(stderr, text);
    if (!IsQuestion(style)) {
        m_record.NoteBox(text, style, kAnswerOk);
        return kAnswerOk;
    }
    int answer = kAnswerNo;   // a user who asked to stop has not asked for a chip to be programmed
    if (!StopRequested()) {
        switch (m_answer) {
        case EAnswerMode::kYes:
            answer = kAnswerYes;
            break;
        case EAnswerMode::kNo:
            answer = kAnswerNo;
            break;
        case EAnswerMode::kAsk:
            answer = Ask(text);
            break;
        }
    }
    m_stage.NoteQuestion(answer);
    m_record.NoteBox(text, style, answer);
    return answer;
}

int CCliFrontEnd::Ask(const std::string& text)
{
    if (m_asker)
        return m_asker(text);
    // Nobody at a terminal to ask: No, so that no chip is programmed unasked.
    if (!IsTerminal(0)) {
        Note("No terminal to answer on: answered No. With the blank chip in the ZIP socket, run "
             "again with --yes.");
        return kAnswerNo;
    }
    for (;;) {
        std::fprintf(stderr, "Continue? [y/n] ");
        std::fflush(stderr);
        // The stop request ends the wait with nothing to read (EINTR): it must be looked at
        // before the read, which would block until the user typed a line.
        bool ready = false;
        while (!ready) {
            ready = WaitForInput(kStopLookMs);
            if (StopRequested()) {
                std::fputc('\n', stderr);   // ends the prompt's line
                return kAnswerNo;
            }
        }
        char line[64];
        if (!std::fgets(line, sizeof line, stdin))
            return kAnswerNo;
        if (line[0] == 'y' || line[0] == 'Y')
            return kAnswerYes;
        if (line[0] == 'n' || line[0] == 'N')
            return kAnswerNo;
    }
}

void CCliFrontEnd::Sleep(unsigned milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void CCliFrontEnd::ReportStage(EPressStage stage)
{
    // What comes after the stop request follows from the refused transfer: it is no stage.
    if (!StopRequested())
        m_stage.NoteStage(stage);
    // The socket road was chosen at its question, before its transfer: the call is once.
    if (const ERoad road = RoadOf(stage); road != ERoad::kNone)
        TellRoadChosen(road);
}

void CCliFrontEnd::TellRoadChosen(ERoad road)
{
    if (m_roadChosen)
        std::exchange(m_roadChosen, nullptr)(road);
}

void CCliFrontEnd::SetWindowText(const std::string& text)
{
    m_record.NoteStatus(text);
    Print(stdout, text);
}

void CCliFrontEnd::ReportOtherOpeners(const std::string& device,
                                      const std::vector<SDeviceOpener>& openers)
{
    Note(DescribeOtherOpeners(device, openers));
}

void CCliFrontEnd::Note(const std::string& text)
{
    ClearBar();
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

void CCliFrontEnd::Print(std::FILE* stream, const std::string& text)
{
    if (StopRequested()) {
        m_held.emplace_back(stream, text);
        return;
    }
    ClearBar();
    std::fprintf(stream, "%s\n", text.c_str());
    std::fflush(stream);
}

void CCliFrontEnd::ShowHeldTexts()
{
    ClearBar();
    for (const auto& [stream, text] : m_held) {
        std::fprintf(stream, "%s\n", text.c_str());
        std::fflush(stream);
    }
    m_held.clear();
}

void CCliFrontEnd::ReportProgress(const SProgress& progress)
{
    if (StopRequested())
        return;
    m_stage.NoteProgress(progress);
    if (progress.total <= 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    m_bar = m_road.Report(progress, now);
    if (!m_drawBar)
        return;
    // Redrawing every block would cost more than the block on a fast line.
    if (progress.done != 0 && progress.done != progress.total && now - m_lastDraw < kRedrawInterval)
        return;
    m_lastDraw = now;
    std::string bar(std::size_t(m_bar.permille * kBarWidth / kWholeRoadPermille), '#');
    bar.resize(kBarWidth, '.');
    const std::string left = m_bar.timeLeft.empty() ? "--:-- left" : m_bar.timeLeft;
    std::fprintf(stderr, "\r[%s] %3d%% %-22s %4d/%d  %s\033[K", bar.c_str(), m_bar.Percent(),
                 m_bar.phaseName, progress.done, progress.total, left.c_str());
    std::fflush(stderr);
    m_barShown = true;
}

void CCliFrontEnd::ClearBar()
{
    if (!m_barShown)
        return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    m_barShown = false;
}
