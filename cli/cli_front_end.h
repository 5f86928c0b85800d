#pragma once
// The terminal as the updater's front end: status texts on stdout, message boxes on stderr, one
// line each and exactly as the procedure words them, so scripts can read them; a progress bar on
// stderr only when that is a terminal.
//
// Once the user has asked to stop, the texts the press raises are held back: the refused
// transfer reads to the procedure as a failed exchange, and its error texts would blame the
// line. A press that completes all the same shows them; one that did not ends on the one line
// of InterruptedWords instead.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_options.h"
#include "cli/press_stage.h"
#include "services/adapter_latency.h"
#include "services/press_record.h"
#include "services/road_progress.h"
#include "update/front_end.h"

class CCliFrontEnd final : public CFrontEnd, public CStatusWindow {
public:
    // `stop` (may be null) is the user's stop request.
    CCliFrontEnd(EAnswerMode answer, bool progress, const std::atomic<bool>* stop = nullptr);

    int MessageBox(const std::string& text, unsigned style) override;
    void Sleep(unsigned milliseconds) override;
    void ReportStage(EPressStage stage) override;
    void ReportProgress(const SProgress& progress) override;
    void ReportOtherOpeners(const std::string& device,
                            const std::vector<SDeviceOpener>& openers) override;
    void ReportFirmwareVersion(const std::string& version) override { m_firmwareBefore = version; }
    bool IsWindow() const override { return true; }
    void SetWindowText(const std::string& text) override;

    // Who answers the question in place of the terminal (a station, for a road's process).
    void SetAsker(std::function<int(const std::string&)> asker) { m_asker = std::move(asker); }

    // Called once, when the press has chosen its road: as the bootloader road's transfer
    // begins, or just before the socket road's question (the one question of a press).
    void SetRoadChosen(std::function<void(ERoad)> chosen) { m_roadChosen = std::move(chosen); }

    // A line on stderr that is not a box (the OS's reason for a failed open, ...).
    void Note(const std::string& text);

    // The texts held back since the stop request, in the order they came.
    void ShowHeldTexts();
    // The road the press has taken so far, kNone before either showed.
    ERoad Road() const { return m_stage.Road(); }
    // What the stopped press was doing and what to do now; `how` names the stop request.
    std::string InterruptedWords(const std::string& how) const
    {
        return m_stage.InterruptedWords(how);
    }
    // What went wrong in the press that has just ended and what to do; "" when it completed.
    std::string Summary(const std::string& portName, const SPressOutcome& outcome) const
    {
        return m_record.Detail(portName, outcome);
    }
    // What the press showed, and what the programmer said it ran before ("" when it said
    // nothing): for the press's end record.
    const CPressRecord& Record() const { return m_record; }
    // The whole road's bar at the last progress report: the process's one time left, which
    // its events carry as the terminal's bar shows it.
    const SRoadBar& Bar() const { return m_bar; }
    const std::string& FirmwareBefore() const { return m_firmwareBefore; }

private:
    int Ask(const std::string& text);
    void ClearBar();
    bool StopRequested() const { return m_stop && m_stop->load(); }
    void Print(std::FILE* stream, const std::string& text);
    void TellRoadChosen(ERoad road);

    EAnswerMode m_answer;
    std::function<int(const std::string&)> m_asker;
    std::function<void(ERoad)> m_roadChosen;
    const std::atomic<bool>* m_stop;
    std::vector<std::pair<std::FILE*, std::string>> m_held;
    CPressStage m_stage;
    CPressRecord m_record;
    std::string m_firmwareBefore;
    bool m_drawBar;
    bool m_barShown = false;
    CRoadProgress m_road;
    SRoadBar m_bar;
    std::chrono::steady_clock::time_point m_lastDraw;
};
