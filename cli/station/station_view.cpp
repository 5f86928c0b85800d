/*
 * Shows the roads in one of two ways, fixed by m_live: plain lines on stdout as events arrive, or
 * a block on stderr rewritten in place with cursor controls. The block works by counting: m_drawn
 * lines stand above the cursor, so moving up by that many reaches its top. Between Ask and AskDone
 * a prompt stands directly below the block, and Redraw has to leave it or print it again.
 */
#include "cli/station/station_view.h"

#include "cli/station/port_watch.h"
#include "services/printable_text.h"

namespace {
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr char kAskSuffix[] = " Continue? [y/n] ";
}   // namespace

CStationView::CStationView(bool live) : m_live(live) {}

void CStationView::OnEvent(const SRoadEvent& event)
{
    if (m_live)
        return;
    const std::string port = PrintableText(event.port);
    std::string line;
    switch (event.kind) {
    case ERoadEventKind::kStatus:
        line = event.text;
        break;
    case ERoadEventKind::kBox:
        line = "box: " + event.text;
        break;
    case ERoadEventKind::kQuestion:
        line = "question: " + event.text + " (answered " + event.answer + ")";
        break;
    case ERoadEventKind::kProgress: {
        // One line a percent of the road: a line a block would bury the texts.
        int& last = m_percentShown.emplace(event.port, -1).first->second;
        // With several blocks at 41%, only the first prints. An event with nothing done yet prints
        // even at an unchanged percent, so a phase's start is seen.
        if (event.done != 0 && event.percent == last)
            return;
        last = event.percent;
        line = event.phase + " " + std::to_string(event.done) + "/" + std::to_string(event.total) +
               ", road " + std::to_string(event.percent) + "%" +
               (event.left.empty() ? "" : ", " + event.left);
        break;
    }
    case ERoadEventKind::kEnd:
        line = std::string(RoadResultName(event.result)) +
               (event.text.empty() ? "" : ": " + event.text);
        break;
    }
    std::printf("%s: %s\n", port.c_str(), PrintableText(line).c_str());
    std::fflush(stdout);
}

void CStationView::OnNote(const std::string& port, const std::string& text)
{
    if (m_live)
        return;
    std::printf("%s: %s\n", PrintableText(port).c_str(), text.c_str());
    std::fflush(stdout);
}

std::string CStationView::Fit(const std::string& line) const
{
    // A line that wraps would move every line below it: the block is drawn by counting lines.
    const std::size_t columns = std::size_t(TerminalColumns()) - 1;
    // One column stays free: on 80 columns a line is cut to 79, so the cursor does not reach the
    // edge.
    return line.size() > columns ? line.substr(0, columns) : line;
}

bool CStationView::DrawDue(std::size_t lineCount) const
{
    // A changed number of lines is due at once, without waiting out the 100 ms.
    return m_live && (std::chrono::steady_clock::now() - m_lastDraw >= kRedrawInterval ||
                      int(lineCount) != m_drawn);
}

void CStationView::Draw(const std::vector<SRoadLine>& lines)
{
    if (!m_live)
        return;
    m_lastDraw = std::chrono::steady_clock::now();
    Redraw(lines);
}

void CStationView::Redraw(const std::vector<SRoadLine>& lines)
{
    // Ports are padded to the longest name: next to COM12, "COM3" gets one space more, so the
    // texts begin in the same column.
    std::size_t portWidth = 0;
    for (const SRoadLine& line : lines)
        portWidth = std::max(portWidth, PrintableText(line.port).size());
    std::vector<std::string> texts;
    for (const SRoadLine& line : lines) {
        std::string port = PrintableText(line.port);
        port.resize(portWidth, ' ');
        texts.push_back(Fit(port + "  " + PrintableText(line.text)));
    }
    if (texts == m_shown && int(texts.size()) == m_drawn)
        return;
    std::string out;
    if (m_asking && int(texts.size()) == m_drawn) {
        // Only the lines above the prompt, so what the user is typing stays where it is.
        out += "\0337";
        // A move up by 0 is taken as 1 by common terminals, so an empty block sends none.
        if (m_drawn > 0)
            out += "\033[" + std::to_string(m_drawn) + "A";
        for (const std::string& text : texts)
            out += "\r" + text + "\033[K\n";
        // Returns the cursor to the place saved by \0337, even in the middle of a half-typed
        // answer.
        out += "\0338";
    } else {
        // The number of lines changed, so the prompt has to move: it is wiped here, overwritten by
        // the block and printed again beneath it.
        if (m_asking)
            out += "\r\033[K";
        if (m_drawn > 0)
            out += "\033[" + std::to_string(m_drawn) + "A";
        for (const std::string& text : texts)
            out += "\r" + text + "\033[K\n";
        if (m_asking)
            out += Fit(m_prompt);
    }
    std::fputs(out.c_str(), stderr);
    std::fflush(stderr);
    m_drawn = int(texts.size());
    m_shown = texts;
}

void CStationView::Ask(const std::string& port, const std::string& text)
{
    // The question itself stands on the port's line; the prompt is short enough not to wrap.
    m_prompt = PrintableText(port) + ":" + (m_live ? "" : " " + PrintableText(text)) + kAskSuffix;
    m_asking = true;
    std::fputs(m_live ? ("\r" + Fit(m_prompt)).c_str() : m_prompt.c_str(), stderr);
    std::fflush(stderr);
}

void CStationView::AskAgain()
{
    if (m_live)
        std::fputs("\033[A\r\033[K", stderr);   // the line the user ended with Enter
    std::fputs((m_live ? Fit(m_prompt) : m_prompt).c_str(), stderr);
    std::fflush(stderr);
}

void CStationView::AskDone()
{
    // Once the prompt is wiped below, the cursor stands right under the block again, which
    // Redraw's count of lines relies on.
    m_asking = false;
    if (m_live) {
        // The answer's Enter moved the cursor below the prompt: take the prompt away.
        std::fputs("\033[A\r\033[K", stderr);
        std::fflush(stderr);
    }
}

void CStationView::Finish(const std::vector<SRoadLine>& lines)
{
    if (!m_live)
        return;
    // Clearing m_asking before Redraw keeps it from printing the open prompt again under the final
    // lines.
    if (m_asking) {
        std::fputs("\r\033[K", stderr);
        m_asking = false;
    }
    Redraw(lines);
}
