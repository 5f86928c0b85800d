#pragma once
// The page's side of the protocol's seam: the status line, the boxes (modal <dialog>s the page
// shows; the press waits for the answer), the pauses and the progress bar for the whole road.
// The press runs on the page's own thread; every wait hands the thread back to the browser
// (Asyncify), so the page paints and answers meanwhile, and exactly one press runs at a time
// because the page starts no other while one runs. At the end it puts the detail line on the
// page: what went wrong and what to do, in the words every front end uses.

#include <string>

#include "services/press_record.h"
#include "services/road_progress.h"
#include "update/front_end.h"
#include "update/update_procedure.h"

class CPageFrontEnd final : public CFrontEnd, public CStatusWindow {
public:
    CPageFrontEnd();
    ~CPageFrontEnd() override;

    CPageFrontEnd(const CPageFrontEnd&) = delete;
    CPageFrontEnd& operator=(const CPageFrontEnd&) = delete;

    int MessageBox(const std::string& text, unsigned style) override;
    void Sleep(unsigned milliseconds) override;
    void ReportProgress(const SProgress& progress) override;
    void ReportFirmwareVersion(const std::string& version) override;

    bool IsWindow() const override { return true; }
    void SetWindowText(const std::string& text) override;

    // The press on `portName` has ended with `outcome`: the detail line says why, when it failed.
    void ShowDetail(const std::string& portName, const SPressOutcome& outcome);

private:
    CFrontEnd* m_previous;
    CPressRecord m_record;
    CRoadProgress m_progress;
};
