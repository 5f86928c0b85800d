#include "web/page_front_end.h"

#include <emscripten.h>

#include "web/browser_wait.h"

namespace {

// The page hands the module an object `page` with these operations when it creates it.
// clang-format off
EM_ASYNC_JS(int, PageMessageBox, (const char* text, unsigned style), {
    return await Module.page.MessageBox(UTF8ToString(text), style);
});

EM_JS(void, PageSetStatus, (const char* text), {
    Module.page.SetStatus(UTF8ToString(text));
});

EM_JS(void, PageReportProgress, (const char* phase, int done, int total), {
    Module.page.ReportProgress(UTF8ToString(phase), done, total);
});
// clang-format on

} // namespace

CPageFrontEnd::CPageFrontEnd() : m_previous(InstallFrontEnd(this))
{
}

CPageFrontEnd::~CPageFrontEnd()
{
    InstallFrontEnd(m_previous);
}

int CPageFrontEnd::MessageBox(const std::string& text, unsigned style)
{
    m_boxTexts.push_back(text);
    return PageMessageBox(text.c_str(), style);
}

void CPageFrontEnd::Sleep(unsigned milliseconds)
{
    WaitMs(milliseconds);
}

void CPageFrontEnd::ReportProgress(const SProgress& progress)
{
    PageReportProgress(PhaseName(progress.phase), progress.done, progress.total);
}

void CPageFrontEnd::SetWindowText(const std::string& text)
{
    m_statusTexts.push_back(text);
    PageSetStatus(text.c_str());
}
