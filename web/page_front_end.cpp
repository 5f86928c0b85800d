#include "web/page_front_end.h"

#include <emscripten.h>

#include "web/browser_wait.h"

namespace {

// The page hands the module an object `page` with these operations when it creates it.
// clang-format off
EM_ASYNC_JS(int, PageMessageBox, (const char* text, unsigned style), {
    return await Module.page.messageBox(UTF8ToString(text), style);
});

EM_JS(void, PageSetStatus, (const char* text), {
    Module.page.setStatus(UTF8ToString(text));
});

EM_JS(void, PageSetDetail, (const char* text), {
    Module.page.setDetail(UTF8ToString(text));
});

// The bar's text, and what a record keeps of the report: the phase, its blocks, the whole
// road's percent and the time left.
EM_JS(void, PageReportProgress, (int permille, const char* text, const char* phase, int done,
                                 int total, int percent, const char* left, const char* road), {
    Module.page.reportProgress(permille, UTF8ToString(text), {
        phase: UTF8ToString(phase), done, total, percent, left: UTF8ToString(left),
        road: UTF8ToString(road) });
});
// What the programmer reported before the road, for the press's record (KORVEL_FIRMWARE_BEFORE).
EM_JS(void, PageReportFirmwareVersion, (const char* version), {
    if (Module.page.reportFirmwareVersion)
        Module.page.reportFirmwareVersion(UTF8ToString(version));
});
// clang-format on

}   // namespace

CPageFrontEnd::CPageFrontEnd() : m_previous(InstallFrontEnd(this))
{
    m_record.Start();
    m_progress.Start();
}

CPageFrontEnd::~CPageFrontEnd()
{
    // Reinstalls what InstallFrontEnd returned at construction, so overlapping objects must be
    // destroyed in reverse order.
    InstallFrontEnd(m_previous);
}

int CPageFrontEnd::MessageBox(const std::string& text, unsigned style)
{
    // Suspends until the page answers, so the caller's text must outlive the wait.
    const int answer = PageMessageBox(text.c_str(), style);
    m_record.NoteBox(text, style, answer);
    return answer;
}

void CPageFrontEnd::ReportFirmwareVersion(const std::string& version)
{
    PageReportFirmwareVersion(version.c_str());
}

void CPageFrontEnd::Sleep(unsigned milliseconds)
{
    WaitMs(milliseconds);
}

void CPageFrontEnd::ReportProgress(const SProgress& progress)
{
    const SRoadBar bar = m_progress.Report(progress, CRoadProgress::CClock::now());
    PageReportProgress(bar.permille, bar.Text().c_str(), bar.phaseName, progress.done,
                       progress.total, bar.Percent(), bar.timeLeft.c_str(),
                       RoadName(RoadOf(progress.phase)));
}

void CPageFrontEnd::SetWindowText(const std::string& text)
{
    m_record.NoteStatus(text);
    PageSetStatus(text.c_str());
}

void CPageFrontEnd::ShowDetail(const std::string& portName, const SPressOutcome& outcome)
{
    PageSetDetail(m_record.Detail(portName, outcome).c_str());
}
