#pragma once
// One press of "U P D A T E", free of any toolkit: the window, the command line and the tests
// all run exactly this.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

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
    // The system's words for the read or write that failed ("Input/output error"); empty when
    // none did (the programmer was silent, or answered wrong).
    std::string transferFailure;
    // Another press of this process was running: this one touched no port and raised no text.
    bool anotherPressRunning = false;
    std::vector<SDeviceOpener> otherOpeners;   // who else had the port open when the press began
};

// Timeouts of every exchange of a press, in milliseconds.
constexpr unsigned kReplyTimeoutMs = 5000;
constexpr unsigned kWriteTimeoutMs = 5000;
constexpr unsigned kReplyIntervalMs = 500;

// The socket road's pauses after the question: before it asks the programmer's DV, and before
// the set-up.
constexpr unsigned kBeforeDvMs = 500;
constexpr unsigned kBeforeSocketMs = 200;

// One press at a time in a process: the roads keep process-wide state (the address record and
// working count of the image, the bootloader version), so a press started while another runs
// is refused before it opens anything (`anotherPressRunning`, or false from RunUpdateOn). A
// station runs several programmers as several processes.

// Opens `portName` at 19200 8N1 and runs the press on it; the port is closed on every path.
// Other processes that have the port open are reported to the front end before the road starts.
// With a `trace`, every byte that crosses the line is reported to it. With a `stop`, setting it
// (from any thread, or a signal handler) ends the press at the next exchange boundary
// (CStoppablePort): the road then fails as on a dead line, and `stopped` tells the two apart.
SPressOutcome RunUpdate(const std::string& portName, CStatusWindow* statusLine,
                        CWireTrace* trace = nullptr, const std::atomic<bool>* stop = nullptr);

// The press on a port that is already built (and opened, or not): the timeouts, the DTR pulse,
// the state probe, the version and the road. `dropDtr` moves the port's DTR signal (true
// deasserts). Returns true when a road completed. The port is closed when it returns, also when
// the press was refused because another was running.
bool RunUpdateOn(CSerialPort& port, const std::function<bool(bool)>& dropDtr,
                 CStatusWindow* statusLine);
