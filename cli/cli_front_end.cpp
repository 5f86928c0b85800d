#include "cli/cli_front_end.h"

#include <thread>

#include "cli/terminal.h"

namespace {
constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
} // namespace

CCliFrontEnd::CCliFrontEnd(EAnswerMode answer, bool progress)
    : m_answer(answer), m_drawBar(progress && IsTerminal(2))
{
}

int CCliFrontEnd::MessageBox(const std::string& text, unsigned style)
{
    ClearBar();
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    if ((style & 0x0F) != kBoxYesNo)
        return kAnswerOk;
    switch (m_answer) {
    case EAnswerMode::kYes: return kAnswerYes;
    case EAnswerMode::kNo: return kAnswerNo;
    case EAnswerMode::kAsk: return Ask(text);
    }
    return kAnswerNo;
}

int CCliFrontEnd::Ask(const std::string&)
{
    // Nobody at a terminal to ask: No, so that no chip is programmed unasked.
    if (!IsTerminal(0))
        return kAnswerNo;
    for (;;) {
        std::fprintf(stderr, "Continue? [y/n] ");
        std::fflush(stderr);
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

void CCliFrontEnd::SetWindowText(const std::string& text)
{
    ClearBar();
    std::fprintf(stdout, "%s\n", text.c_str());
    std::fflush(stdout);
}

void CCliFrontEnd::Note(const std::string& text)
{
    ClearBar();
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

void CCliFrontEnd::ReportProgress(const SProgress& progress)
{
    if (!m_drawBar || progress.total <= 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    const SRoadBar road = m_road.Report(progress, now);
    // Redrawing every block would cost more than the block on a fast line.
    if (progress.done != 0 && progress.done != progress.total && now - m_lastDraw < kRedrawInterval)
        return;
    m_lastDraw = now;
    std::string bar(std::size_t(road.permille * kBarWidth / 1000), '#');
    bar.resize(kBarWidth, '.');
    const std::string left = road.timeLeft.empty() ? "--:-- left" : road.timeLeft;
    std::fprintf(stderr, "\r[%s] %3d%% %-22s %4d/%d  %s\033[K", bar.c_str(), road.Percent(),
                 road.phaseName, progress.done, progress.total, left.c_str());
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
