#include "update/update_procedure.h"

#include <atomic>
#include <optional>

#include "serial/port_list.h"
#include "serial/stop_request.h"
#include "serial/stoppable_port.h"
#include "update/device_link.h"
#include "update/press_port.h"
#include "update/programmer_answer.h"

namespace {
std::atomic<bool> g_pressRunning{false};

// Holds the process's one press for as long as it lives; `Held()` is false when another press
// had it already.
class CPressClaim final {
public:
    CPressClaim() : m_held(!g_pressRunning.exchange(true))
    {
        if (m_held)
            ArmStopRequest();   // an earlier press's stop is no stop of this one
    }
    ~CPressClaim()
    {
        if (m_held)
            g_pressRunning.store(false);
    }
    CPressClaim(const CPressClaim&) = delete;
    CPressClaim& operator=(const CPressClaim&) = delete;

    bool Held() const { return m_held; }

private:
    const bool m_held;
};

bool RunPress(CDeviceLink& link, const std::function<bool(bool)>& dropDtr)
{
    const SProgrammerAnswer answer = AskProgrammer(link, dropDtr);
    // What the programmer had before, for the press's record.
    if (answer.road == ERoadChoice::kTransfer)
        ReportFirmwareVersion("bootloader");
    else if (answer.firmwareVersion != 0 || answer.road == ERoadChoice::kSocket)
        ReportFirmwareVersion(std::to_string(answer.firmwareVersion));
    switch (answer.road) {
    case ERoadChoice::kTransfer:
        return link.BootloaderUpgrade();
    case ERoadChoice::kPlainEntry:
    case ERoadChoice::kChallengeEntry:
        // The transfer runs whatever the entry gave: its bootloader-version test stops it.
        link.EnterBootloader(answer.road == ERoadChoice::kChallengeEntry);
        return link.BootloaderUpgrade();
    case ERoadChoice::kSocket:
        break;
    default:
        return false;   // the opening has said why
    }

    if (AppMessageBox("Put PIC 18F252 in ZIP socket and remove ICSP jumper.", kBoxYesNo) ==
        kAnswerNo)
        return false;
    Pause(kBeforeDvMs);
    if (!link.QueryDV(nullptr)) {
        link.ShowStatus("Communication error 4");
        return false;
    }
    Pause(kBeforeSocketMs);
    return link.SocketUpgrade();
}

// A pulled USB adapter's device node goes some 30 ms after its line hung up (measured on the
// real ftdi_sio driver): a road whose line hung up waits this long for it before calling the
// line merely dropped. A road that failed on a line still up (a silent programmer, a wrong
// answer) looks once and waits for nothing.
constexpr unsigned kUnplugSettleMs = 250;

bool RunClaimedPress(CSerialPort& port, const std::function<bool(bool)>& dropDtr,
                     CStatusWindow* statusLine)
{
    port.SetTimeouts(kReplyTimeoutMs, kWriteTimeoutMs, kReplyIntervalMs);
    CDeviceLink link(&port, statusLine);   // closes the port when it goes
    return RunPress(link, dropDtr);
}

}   // namespace

bool RunUpdateOn(CSerialPort& port, const std::function<bool(bool)>& dropDtr,
                 CStatusWindow* statusLine)
{
    const CPressClaim claim;
    if (!claim.Held()) {
        port.Close();
        return false;
    }
    return RunClaimedPress(port, dropDtr, statusLine);
}

SPressOutcome RunOnPort(const std::string& portName, CStatusWindow* statusLine, CWireTrace* trace,
                        const std::atomic<bool>* stop, const FPressBody& body)
{
    SPressOutcome outcome;
    const CPressClaim claim;
    if (!claim.Held()) {
        outcome.anotherPressRunning = true;
        return outcome;
    }
    CComPort port(portName.c_str());
    outcome.portOpened = port.IsOpen();
    outcome.openFailure = port.LastOpenFailure();
    if (outcome.portOpened) {
        // A second reader without a lock (ModemManager probing a new adapter, a forgotten
        // terminal) takes replies, and the road then fails at whichever exchange lost one.
        outcome.otherOpeners = FindOtherOpeners(outcome.openFailure.device);
        if (!outcome.otherOpeners.empty())
            ReportOtherOpeners(outcome.openFailure.device, outcome.otherOpeners);
    }
    const auto dropDtr = [&port, trace](bool drop) {
        const bool moved = port.DropDtr(drop);
        if (trace)
            trace->OnDtr(drop, moved);
        return moved;
    };

    // The stop sits above the trace, so the trace holds only what really crossed the line.
    CSerialPort* line = &port;
    std::optional<CTracedPort> traced;
    if (trace)
        line = &traced.emplace(*line, *trace, [&port] { return port.LastTransferFailure(); });
    std::optional<CStoppablePort> stoppable;
    if (stop)
        line = &stoppable.emplace(*line, *stop);
    line->SetTimeouts(kReplyTimeoutMs, kWriteTimeoutMs, kReplyIntervalMs);
    bool done = false;
    {
        CDeviceLink link(line, statusLine);   // closes the port when it goes
        done = body(link, dropDtr, &outcome);
    }
    outcome.stopped = stoppable && stoppable->Refused();
    if (!outcome.upgraded && !outcome.stopped)
        outcome.transferFailure = port.LastTransferFailure();
    // An adapter pulled out fails the road like a dead line; only its device going tells them
    // apart, and the user then needs to plug it in, not to check a cable.
    outcome.unplugged =
        outcome.portOpened && !done && !outcome.stopped &&
        PortGoneWithin(outcome.openFailure.device, port.LineHungUp() ? kUnplugSettleMs : 0);
    return outcome;
}

SPressOutcome RunUpdate(const std::string& portName, CStatusWindow* statusLine, CWireTrace* trace,
                        const std::atomic<bool>* stop)
{
    return RunOnPort(
        portName, statusLine, trace, stop,
        [](CDeviceLink& link, const std::function<bool(bool)>& dropDtr, SPressOutcome* outcome) {
            outcome->upgraded = RunPress(link, dropDtr);
            return outcome->upgraded;
        });
}
