#pragma once
// A programmer on a pseudo-terminal: the programmer model served by a CPtyHost, started at
// once and stopped when it goes, for a test that runs the real port against it.

#include <functional>
#include <string>

#include "sim/programmer_model.h"
#include "sim/pty_host.h"

// With a symlink path the port name survives a reconnect; paced, the bytes cross at 19200 baud.
// The hook, when given, is the model's onExchange, set before serving starts: it runs on the
// serving thread.
class CServedProgrammer {
public:
    using ExchangeHook = std::function<void(const std::string& exchange, int index)>;
    explicit CServedProgrammer(SSimConfig config = {}, std::string symlinkPath = {},
                               ExchangeHook onExchange = {}, bool paced = false);
    ~CServedProgrammer();
    CServedProgrammer(const CServedProgrammer&) = delete;
    CServedProgrammer& operator=(const CServedProgrammer&) = delete;

    // The name the updater is given: the symbolic link when there is one, else the slave path.
    std::string Port() const;
    CProgrammerModel model;
    CPtyHost host;

private:
    std::string m_symlinkPath;
};
