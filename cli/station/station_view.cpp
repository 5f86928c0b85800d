#include "cli/station/station_view.h"

#include <algorithm>
#include <cstdio>

#include "cli/terminal.h"
#include "services/printable_text.h"
#include "services/station_words.h"
#include "services/window_texts.h"

namespace {
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr char kAskSuffix[] = " Continue? [y/n] ";

std::string Duration(std::chrono::steady_clock::duration duration)
{
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}
}   // namespace

CTerminalStationView::CTerminalStationView(bool live, bool noTerminalToAsk, bool watch)
    : m_live(live), m_noTerminalToAsk(noTerminalToAsk), m_watch(watch)
{}

CTerminalStationView::~CTerminalStationView()
{
    if (m_stdinReader.joinable())
        m_stdinReader.detach();   // blocked in a read of stdin; the exit ends it
}

std::string CTerminalStationView::RowText(const SStationRow& row) const
{
    switch (row.state) {
    case ERowState::kListed:
        return "not started";
    case ERowState::kEnded:
        return row.resultText;
    case ERowState::kAsking:
        return row.question;
    default:
        break;
    }
    std::string progress;
    if (row.percent >= 0)
        progress = row.phase + " " + std::to_string(row.percent) + "%" +
                   (row.left.empty() ? "" : ", " + row.left);
    if (row.state == ERowState::kStopping)
        return "stopping at the next exchange" + (progress.empty() ? "" : " (" + progress + ")");
    if (!progress.empty())
        return progress;
    if (!row.status.empty())
        return row.status;
    return row.note.empty() ? "starting" : row.note;
}

void CTerminalStationView::OnRowChanged(const SStationRow& row)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto known = m_rows.find(row.id);
    const bool stateChanged = known == m_rows.end() || known->second.state != row.state;
    m_rows[row.id] = row;
    if (row.state == ERowState::kAsking && m_asking != row.id &&
        std::find(m_questions.begin(), m_questions.end(), row.id) == m_questions.end()) {
        m_questions.push_back(row.id);
        AskNext();
    } else if (row.state != ERowState::kAsking) {
        m_questions.erase(std::remove(m_questions.begin(), m_questions.end(), row.id),
                          m_questions.end());
        if (m_asking == row.id) {
            AskDone();
            AskNext();
        }
    }
    // At most ten times a second: the lines cost more to make than an event to read; a row
    // that changes its state is drawn at once.
    if (m_live &&
        (stateChanged || std::chrono::steady_clock::now() - m_lastDraw >= kRedrawInterval))
        Redraw();
}

void CTerminalStationView::OnEvent(const SStationRow& row, const SRoadEvent& event)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (event.kind == ERoadEventKind::kQuestion && event.answer == "no" && m_noTerminalToAsk &&
        !m_toldNoTerminal) {
        m_toldNoTerminal = true;
        std::fprintf(stderr, "korvel-update: no terminal to ask whether a blank chip is in the "
                             "ZIP socket: answered No (give --yes to program the chips)\n");
    }
    if (m_live)
        return;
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
    case ERoadEventKind::kNote:
        line = "note: " + event.text;
        break;
    case ERoadEventKind::kPort:
        return;
    case ERoadEventKind::kProgress: {
        // One line a percent of the road: a line a block would bury the texts.
        int& last = m_percentShown.emplace(event.port, -1).first->second;
        if (event.done != 0 && event.percent == last)
            return;
        last = event.percent;
        line = event.phase + " " + std::to_string(event.done) + "/" + std::to_string(event.total) +
               ", road " + std::to_string(event.percent) + "%" +
               (event.left.empty() ? "" : ", " + event.left);
        break;
    }
    case ERoadEventKind::kEnd:
        line = std::string(row.check && event.result == ERoadResult::kCompleted
                               ? "checked"
                               : RoadResultName(event.result)) +
               (event.text.empty() ? "" : ": " + event.text);
        break;
    }
    std::printf("%s: %s\n", PrintableText(event.port).c_str(), PrintableText(line).c_str());
    std::fflush(stdout);
}

void CTerminalStationView::OnMessage(const std::string& text)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (text == kDemonstrationImageText)
        std::fprintf(stderr, "%s\n", text.c_str());
    else
        std::fprintf(stderr, "korvel-update: %s\n", PrintableText(text).c_str());
    std::fflush(stderr);
    if (m_live)
        m_drawn = 0;   // the message took the block's place: the next draw starts below it
}

void CTerminalStationView::OnSummary(const SStationSummary& summary)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_summary = summary;
}

std::string CTerminalStationView::Fit(const std::string& line) const
{
    // A line that wraps would move every line below it: the block is drawn by counting lines.
    const std::size_t columns = std::size_t(TerminalColumns()) - 1;
    return line.size() > columns ? line.substr(0, columns) : line;
}

void CTerminalStationView::Redraw()
{
    m_lastDraw = std::chrono::steady_clock::now();
    std::size_t portWidth = 0;
    for (const auto& [id, row] : m_rows)
        portWidth = std::max(portWidth, PrintableText(row.port).size());
    std::vector<std::string> texts;
    for (const auto& [id, row] : m_rows) {
        std::string port = PrintableText(row.port);
        port.resize(portWidth, ' ');
        texts.push_back(Fit(port + "  " + PrintableText(RowText(row))));
    }
    if (texts == m_shown && int(texts.size()) == m_drawn)
        return;
    std::string out;
    if (m_asking && int(texts.size()) == m_drawn) {
        // Only the lines above the prompt, so what the user is typing stays where it is.
        out += "\0337";
        if (m_drawn > 0)
            out += "\033[" + std::to_string(m_drawn) + "A";
        for (const std::string& text : texts)
            out += "\r" + text + "\033[K\n";
        out += "\0338";
    } else {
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

void CTerminalStationView::AskNext()
{
    if (m_asking || m_questions.empty())
        return;
    m_asking = m_questions.front();
    m_questions.pop_front();
    const SStationRow& row = m_rows[*m_asking];
    if (m_stdinEnded) {
        // Nobody left to say yes.
        m_station->Answer(row.id, false);
        return;
    }
    if (!m_stdinReader.joinable()) {
        m_stdinReader = std::thread([this] {
            char line[256];
            while (std::fgets(line, sizeof line, stdin))
                OnTyped(line);
            OnTyped("");
        });
    }
    // The question itself stands on the port's line; the prompt is short enough not to wrap.
    m_prompt = PrintableText(row.port) + ":" + (m_live ? "" : " " + PrintableText(row.question)) +
               kAskSuffix;
    std::fputs(m_live ? ("\r" + Fit(m_prompt)).c_str() : m_prompt.c_str(), stderr);
    std::fflush(stderr);
}

void CTerminalStationView::OnTyped(const std::string& line)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (line.empty()) {
        m_stdinEnded = true;
        if (m_asking)
            m_station->Answer(*m_asking, false);
        return;
    }
    if (!m_asking)
        return;
    const char first = line[0];
    if (first != 'y' && first != 'Y' && first != 'n' && first != 'N') {
        if (m_live)
            std::fputs("\033[A\r\033[K", stderr);   // the line the user ended with Enter
        std::fputs((m_live ? Fit(m_prompt) : m_prompt).c_str(), stderr);
        std::fflush(stderr);
        return;
    }
    // The row's change to running takes the prompt away and asks the next.
    m_station->Answer(*m_asking, first == 'y' || first == 'Y');
}

void CTerminalStationView::AskDone()
{
    m_asking.reset();
    if (m_live) {
        // The answer's Enter moved the cursor below the prompt: take the prompt away.
        std::fputs("\033[A\r\033[K", stderr);
        std::fflush(stderr);
    }
}

void CTerminalStationView::OnFinished(const std::vector<SStationRow>& rows)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_live) {
            if (m_asking) {
                std::fputs("\r\033[K", stderr);
                m_asking.reset();
            }
            for (const SStationRow& row : rows)
                m_rows[row.id] = row;
            Redraw();
        }
    }
    PrintSummary(rows);
}

void CTerminalStationView::PrintSummary(const std::vector<SStationRow>& rows) const
{
    std::vector<const SStationRow*> ran;
    for (const SStationRow& row : rows)
        if (row.state != ERowState::kListed)
            ran.push_back(&row);
    if (ran.empty()) {
        std::printf("No programmer was updated: %s\n",
                    m_watch ? "none was plugged in." : "no serial ports found.");
        std::fflush(stdout);
        return;
    }
    const auto road = [](const SStationRow& row) {
        const std::string text = StationRoadText(row.road, row.check);
        return text.empty() ? std::string("-") : text;
    };
    std::size_t portWidth = 4, roadWidth = 4;
    for (const SStationRow* row : ran) {
        portWidth = std::max(portWidth, PrintableText(row->port).size());
        roadWidth = std::max(roadWidth, road(*row).size());
    }
    const auto line = [&](const std::string& port, const std::string& way, const std::string& time,
                          const std::string& result) {
        std::printf("%-*s  %-*s  %5s  %s\n", int(portWidth), port.c_str(), int(roadWidth),
                    way.c_str(), time.c_str(), result.c_str());
    };
    std::printf("\n");
    line("port", "road", "time", "result");
    for (const SStationRow* row : ran)
        line(PrintableText(row->port), road(*row), Duration(row->elapsed),
             PrintableText(row->resultText));
    // Who else had a port open, before its road; what each failed road means and what to do,
    // as one press ends with it; what the station did for a road that could not end itself.
    for (const SStationRow* row : ran) {
        if (!row->note.empty())
            std::printf("%s: %s\n", PrintableText(row->port).c_str(),
                        PrintableText(row->note).c_str());
        if (!row->detail.empty())
            std::printf("%s: %s\n", PrintableText(row->port).c_str(),
                        PrintableText(row->detail).c_str());
    }
    if (m_summary)
        std::printf("%s\n", m_summary->Text().c_str());
    std::fflush(stdout);
}
