#pragma once
// A front end that keeps the progress reports of a road and passes everything else on.

#include <vector>

#include "update/front_end.h"

// Installed over a recorder: boxes and pauses still go to its trace, progress reports are kept.
class CProgressLog final : public CFrontEnd {
public:
    explicit CProgressLog(CFrontEnd& inner) : m_inner(inner), m_previous(InstallFrontEnd(this)) {}
    ~CProgressLog() override { InstallFrontEnd(m_previous); }
    CProgressLog(const CProgressLog&) = delete;
    CProgressLog& operator=(const CProgressLog&) = delete;

    int MessageBox(const std::string& text, unsigned style) override
    {
        return m_inner.MessageBox(text, style);
    }
    void Sleep(unsigned milliseconds) override { m_inner.Sleep(milliseconds); }
    void ReportProgress(const SProgress& progress) override { reports.push_back(progress); }

    std::vector<SProgress> reports;

private:
    CFrontEnd& m_inner;
    CFrontEnd* m_previous;
};
