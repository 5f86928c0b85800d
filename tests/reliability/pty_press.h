#pragma once
// The real updater against the programmer model on a pseudo-terminal: CComPort, RunUpdate and
// a front end that records what a user would see, in the form CSimPress records it, so a pty
// press can be held against the same expectations as an in-memory one.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/served_programmer.h"
#include "update/front_end.h"
#include "update/update_procedure.h"

class CPtyPress final : public CFrontEnd, public CStatusWindow {
public:
    // Without real pauses the protocol's fixed waits are skipped (the model needs none); the
    // port's timeouts stay real either way.
    explicit CPtyPress(bool realPauses = true);
    ~CPtyPress() override;
    CPtyPress(const CPtyPress&) = delete;
    CPtyPress& operator=(const CPtyPress&) = delete;

    // One press on `port`; `elapsed` is how long it took on the clock.
    SPressOutcome Press(const std::string& port);
    std::chrono::steady_clock::duration elapsed{};
    // "status:..." and "box<style>:..." in order; the Yes/No question is answered Yes.
    std::vector<std::string> events;

    int MessageBox(const std::string& text, unsigned style) override;
    void Sleep(unsigned milliseconds) override;
    bool IsWindow() const override { return true; }
    void SetWindowText(const std::string& text) override;

private:
    bool m_realPauses;
    CFrontEnd* m_previous;
};
