#pragma once
// One press of "U P D A T E", free of any toolkit: the window, the command line and the tests
// all run exactly this.

#include <atomic>
#include <functional>
#include <string>

#include "serial/com_port.h"
#include "serial/traced_port.h"
#include "update/front_end.h"

// What a front end may want to know after a press, beyond what the status line said. The
// procedure itself does not look at any of it.
struct SPressOutcome {
    bool portOpened = false;
    SOpenFailure openFailure;   // why the port did not open, when it did not
    bool upgraded = false;      // a road ran to its completion text
    bool stopped = false;       // the stop request refused a transfer: the press was cut short
    bool unplugged = false;     // the port's device was gone when a road that opened it broke
};

// Timeouts of every exchange of a press, in milliseconds.
constexpr unsigned kReplyTimeoutMs = 5000;
constexpr unsigned kWriteTimeoutMs = 5000;
constexpr unsigned kReplyIntervalMs = 500;

// Opens `portName` at 19200 8N1 and runs the press on it; the port is closed on every path.
// With a `trace`, every byte that crosses the line is reported to it. With a `stop`, setting it
// (from any thread, or a signal handler) ends the press at the next exchange boundary
// (CStoppablePort): the road then fails as on a dead line, and `stopped` tells the two apart.
SPressOutcome RunUpdate(const std::string& portName, CStatusWindow* statusLine,
                        CWireTrace* trace = nullptr, const std::atomic<bool>* stop = nullptr);

// The press on a port that is already built (and opened, or not): the timeouts, the DTR pulse,
// the state probe, the version and the road. `dropDtr` moves the port's DTR line (true
// deasserts). Returns true when a road completed. The port is closed when it returns.
bool RunUpdateOn(CSerialPort& port, const std::function<bool(bool)>& dropDtr,
                 CStatusWindow* statusLine);
