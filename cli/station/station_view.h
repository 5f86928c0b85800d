#pragma once
// What the station shows while its roads run. On a terminal (stderr): one line a port, redrawn
// in place, and the socket road's question below them; elsewhere: one line an event on
// stdout, each beginning with its port, in the order the events came.

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cli/station/road_event.h"

// One port's line as the terminal shows it.
struct SRoadLine {
    std::string port;
    std::string text;   // phase, percent and time left, or the last status text, or the end
};

class CStationView {
public:
    // `live`: a terminal on stderr, redrawn in place.
    explicit CStationView(bool live);

    // An event that came from a road (the line view prints it; the live one only redraws).
    void OnEvent(const SRoadEvent& event);
    // A line of the station's own about one port ("started", "gone").
    void OnNote(const std::string& port, const std::string& text);
    // Whether Draw would draw now, for `lineCount` lines: at most ten times a second, and only
    // on a terminal (the lines cost more to make than an event to read).
    bool DrawDue(std::size_t lineCount) const;
    // The ports' lines as they stand now.
    void Draw(const std::vector<SRoadLine>& lines);
    // The question for `port`, asked below the lines; ends with Done.
    void Ask(const std::string& port, const std::string& text);
    void AskAgain();
    void AskDone();
    // Leaves the terminal where the summary can begin.
    void Finish(const std::vector<SRoadLine>& lines);

private:
    void Redraw(const std::vector<SRoadLine>& lines);
    std::string Fit(const std::string& line) const;

    bool m_live;
    int m_drawn = 0;         // lines of the block on the terminal
    bool m_asking = false;   // a prompt stands below them
    std::string m_prompt;
    std::vector<std::string> m_shown;
    std::chrono::steady_clock::time_point m_lastDraw;
    std::map<std::string, int> m_percentShown;   // the line view's last percent, a port
};
