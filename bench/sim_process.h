#pragma once
// korvel-sim in a process of its own, as a user starts it beside the updater.

#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/road_script.h"

// The options that make korvel-sim a programmer that takes `road`, carrying bytes at 19200 baud
// when `paced`, behind a USB adapter whose latency timer is `usbLatencyMs` when that is not 0.
std::vector<std::string> SimArguments(ERoad road, bool paced, int usbLatencyMs = 0);

class CSimProcess {
public:
    CSimProcess() = default;
    // Stops it (SIGTERM, as Ctrl-C would).
    ~CSimProcess();
    CSimProcess(const CSimProcess&) = delete;
    CSimProcess& operator=(const CSimProcess&) = delete;

    // Starts `simPath` with `arguments` (quiet) and waits until it names its pty.
    bool Start(const std::string& simPath, const std::vector<std::string>& arguments,
               std::string* error);
    // The path to give the updater as its port.
    const std::string& SlavePath() const { return m_slavePath; }

private:
    CChildProcess m_process;
    std::string m_slavePath;
};
