#pragma once
// The station as korvel-update shows it. On a terminal (stderr): one line a port, redrawn in
// place, and the socket road's question below them; elsewhere, or with --no-progress: one line
// an event on stdout, each beginning with its port, in the order the events came. The questions
// are asked one at a time and answered from stdin; the summary table ends it.

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "station/station.h"

class CTerminalStationView final : public IStationView {
public:
    // `live`: redraw the lines in place on stderr. `noTerminalToAsk`: the station answers every
    // question No (nobody can type an answer), which is worth one line on how to say yes.
    CTerminalStationView(bool live, bool noTerminalToAsk, bool watch);
    ~CTerminalStationView() override;

    // The station that the answers typed go to; before its Run.
    void Attach(CStation* station) { m_station = station; }

    void OnRowChanged(const SStationRow& row) override;
    void OnEvent(const SStationRow& row, const SRoadEvent& event) override;
    void OnMessage(const std::string& text) override;
    void OnSummary(const SStationSummary& summary) override;
    void OnFinished(const std::vector<SStationRow>& rows) override;

private:
    std::string RowText(const SStationRow& row) const;
    void Redraw();
    std::string Fit(const std::string& line) const;
    void AskNext();
    void OnTyped(const std::string& line);
    void AskDone();
    void PrintSummary(const std::vector<SStationRow>& rows) const;

    const bool m_live;
    const bool m_noTerminalToAsk;
    const bool m_watch;
    CStation* m_station = nullptr;
    std::mutex m_mutex;   // the stdin reader's answers meet the station's changes
    std::map<std::size_t, SStationRow> m_rows;
    std::optional<SStationSummary> m_summary;
    int m_drawn = 0;   // lines of the block on the terminal
    std::vector<std::string> m_shown;
    std::chrono::steady_clock::time_point m_lastDraw;
    std::map<std::string, int> m_percentShown;   // the line view's last percent, a port
    bool m_toldNoTerminal = false;
    // The questions, one at a time.
    std::deque<std::size_t> m_questions;
    std::optional<std::size_t> m_asking;
    std::string m_prompt;
    std::thread m_stdinReader;
    bool m_stdinEnded = false;
};
