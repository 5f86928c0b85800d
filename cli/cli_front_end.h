#pragma once
// The terminal as the updater's front end: status texts on stdout, message boxes on stderr, one
// line each and exactly as the procedure words them, so scripts can read them; a progress bar on
// stderr only when that is a terminal.

#include <chrono>
#include <cstdio>
#include <string>

#include "cli/cli_options.h"
#include "services/road_progress.h"
#include "update/front_end.h"

class CCliFrontEnd final : public CFrontEnd, public CStatusWindow {
public:
    CCliFrontEnd(EAnswerMode answer, bool progress);

    int MessageBox(const std::string& text, unsigned style) override;
    void Sleep(unsigned milliseconds) override;
    void ReportProgress(const SProgress& progress) override;
    bool IsWindow() const override { return true; }
    void SetWindowText(const std::string& text) override;

    // A line on stderr that is not a box (the OS's reason for a failed open, ...).
    void Note(const std::string& text);

private:
    int Ask(const std::string& text);
    void ClearBar();

    EAnswerMode m_answer;
    bool m_drawBar;
    bool m_barShown = false;
    CRoadProgress m_road;
    std::chrono::steady_clock::time_point m_lastDraw;
};
