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
    if (progress.done == 0 || progress.phase != m_phase) {
        m_phase = progress.phase;
        m_phaseStart = now;
    }
    // Redrawing every block would cost more than the block on a fast line.
    if (progress.done != 0 && progress.done != progress.total && now - m_lastDraw < kRedrawInterval)
        return;
    m_lastDraw = now;
    const int percent = progress.done * 100 / progress.total;
    const int filled = progress.done * kBarWidth / progress.total;
    std::string bar(std::size_t(filled), '#');
    bar.resize(kBarWidth, '.');
    std::string left = "--:--";
    const double elapsed = std::chrono::duration<double>(now - m_phaseStart).count();
    if (progress.done > 0 && elapsed > 0) {
        const int seconds = int(elapsed / progress.done * (progress.total - progress.done) + 0.5);
        char text[16];
        std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
        left = text;
    }
    std::fprintf(stderr, "\r[%s] %3d%% %4d/%d blocks  %-22s %s left\033[K", bar.c_str(), percent,
                 progress.done, progress.total, PhaseName(progress.phase), left.c_str());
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
