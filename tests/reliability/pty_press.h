#pragma once
// The real updater against the programmer model on a pseudo-terminal: CComPort, RunUpdate and
// a front end that records what a user would see, in the form CSimPress records it, so a pty
// press can be held against the same expectations as an in-memory one.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/programmer_model.h"
#include "sim/pty_host.h"
#include "update/front_end.h"
#include "update/update_procedure.h"

// The model served on a pty. With a link path, the port name survives a reconnect. The hook,
// when given, is the model's onExchange, set before serving starts: it runs on the serving
// thread.
class CServedProgrammer {
public:
    using ExchangeHook = std::function<void(const std::string& exchange, int index)>;
    explicit CServedProgrammer(SSimConfig config, std::string linkPath = {},
                               ExchangeHook onExchange = {});
    ~CServedProgrammer();
    CServedProgrammer(const CServedProgrammer&) = delete;
    CServedProgrammer& operator=(const CServedProgrammer&) = delete;

    // The name the updater is given: the link when there is one, else the slave path.
    std::string Port() const;
    CProgrammerModel model;
    CPtyHost host;

private:
    std::string m_linkPath;
};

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
