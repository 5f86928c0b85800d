#pragma once
// The page's side of the protocol's seam: the status line, the boxes (modal <dialog>s the page
// shows; the press waits for the answer), the pauses and the progress. The press runs on the
// page's own thread; every wait hands the thread back to the browser (Asyncify), so the page
// paints and answers meanwhile, and exactly one press runs at a time because the page starts
// no other while one runs.

#include <string>
#include <vector>

#include "update/front_end.h"

class CPageFrontEnd final : public CFrontEnd, public CStatusWindow {
public:
    CPageFrontEnd();
    ~CPageFrontEnd() override;

    CPageFrontEnd(const CPageFrontEnd&) = delete;
    CPageFrontEnd& operator=(const CPageFrontEnd&) = delete;

    int MessageBox(const std::string& text, unsigned style) override;
    void Sleep(unsigned milliseconds) override;
    void ReportProgress(const SProgress& progress) override;

    bool IsWindow() const override { return true; }
    void SetWindowText(const std::string& text) override;

    // What this press showed, for the detail line: the status texts and box texts in order.
    const std::vector<std::string>& StatusTexts() const { return m_statusTexts; }
    const std::vector<std::string>& BoxTexts() const { return m_boxTexts; }

private:
    CFrontEnd* m_previous;
    std::vector<std::string> m_statusTexts;
    std::vector<std::string> m_boxTexts;
};
