#pragma once
// The press's front end that also writes every status text, box, question, progress report and
// the end as events: to a --report file, and to the station's pipe in a road's own process. It
// passes everything on to the terminal's front end, which still decides and shows.

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_front_end.h"
#include "services/report_file.h"
#include "services/road_progress.h"
#include "station/road_event.h"
#include "update/check_procedure.h"

class CEventFrontEnd final : public CFrontEnd, public CStatusWindow {
public:
    // `stop` (may be null) is the user's stop request, as `inner` has it.
    CEventFrontEnd(CCliFrontEnd& inner, const std::atomic<bool>* stop);
    ~CEventFrontEnd() override;
    CEventFrontEnd(const CEventFrontEnd&) = delete;
    CEventFrontEnd& operator=(const CEventFrontEnd&) = delete;

    // Writes the events to `path` too, a line each, appended; false with the reason when it
    // cannot be opened.
    bool AddReportFile(const std::string& path, std::string* error);
    // Why the report lacks lines: the system's reason for its first failed write, or empty.
    const std::string& ReportFailure() const { return m_report.Failure(); }
    // Writes the events to `stream` too (the station's pipe); it is closed with this object.
    void AddStream(std::FILE* stream);
    // The station's pipe among the streams: where the events only the station needs go.
    void SetStationStream(std::FILE* stream) { m_station = stream; }
    // The port the events name.
    void SetPort(const std::string& port) { m_port = port; }

    int MessageBox(const std::string& text, unsigned style) override;
    void Sleep(unsigned milliseconds) override { m_inner.Sleep(milliseconds); }
    // At the start, in a road of a station: the settings its port is to get back, for the
    // station to put back should this process die (on the station's pipe only).
    void ReportStage(EPressStage stage) override;
    void ReportFirmwareVersion(const std::string& version) override
    {
        m_inner.ReportFirmwareVersion(version);
    }
    void ReportProgress(const SProgress& progress) override;
    // Said on stderr, and as a note event: a station drops its roads' stderr, and shows the
    // note on the port's row instead.
    void ReportOtherOpeners(const std::string& device,
                            const std::vector<SDeviceOpener>& openers) override;
    bool IsWindow() const override { return true; }
    void SetWindowText(const std::string& text) override;

    // An event of this press, stamped now. Events after the stop request are held back as the
    // terminal's texts are, until ReleaseHeld; an end is never held.
    void Emit(SRoadEvent event);
    void ReleaseHeld();
    // The end event, with the press's record fields (KORVEL_*) when it has them.
    void End(ERoadResult result, int exitCode, const std::string& text,
             std::vector<SRecordField> record = {});
    // The end of a check, with what it found.
    void EndCheck(ERoadResult result, int exitCode, const std::string& text,
                  const SCheckOutcome& check, std::vector<SRecordField> record = {});

private:
    void Write(const SRoadEvent& event);

    CCliFrontEnd& m_inner;
    const std::atomic<bool>* m_stop;
    std::string m_port;
    CReportFile m_report;
    std::vector<std::FILE*> m_streams;
    std::FILE* m_station = nullptr;
    std::vector<SRoadEvent> m_held;
};
