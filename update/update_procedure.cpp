#include "update/update_procedure.h"

#include <atomic>
#include <optional>

#include "serial/port_list.h"
#include "serial/stoppable_port.h"
#include "update/device_link.h"
#include "update/state_probe.h"

namespace {
constexpr unsigned kDtrDropMs = 200;
constexpr unsigned kDtrSettleMs = 200;
constexpr unsigned kDtrSettleExtraMs = 100;
constexpr unsigned kBeforeDvMs = 500;
constexpr unsigned kBeforeSocketMs = 200;

constexpr std::uint32_t kLastSocketVersion = 120;
constexpr std::uint32_t kFirstChallengeVersion = 128;

std::atomic<bool> g_pressRunning{false};

// Holds the process's one press for as long as it lives; `Held()` is false when another press
// had it already.
class CPressClaim final {
public:
    CPressClaim() : m_held(!g_pressRunning.exchange(true)) {}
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
    ReportStage(EPressStage::kConnecting);
    link.ShowStatus("Connecting....");

    // The programmer resets on the DTR edge; it needs 300 ms before it listens.
    dropDtr(true);
    Pause(kDtrDropMs);
    dropDtr(false);
    Pause(kDtrSettleMs);
    Pause(kDtrSettleExtraMs);
    // Whatever came before the reset (the rest of a stream a failed press walked away from) is
    // no answer to the probe: without this the next press reads it as the programmer's state.
    if (CSerialPort* port = link.Port())
        port->PurgeInput();

    std::int32_t state = 0;
    if (!link.QueryState(&state)) {
        link.ShowStatus("Communication error 2!");
        return false;
    }
    switch (state) {
    case kStateBootloader:
        ReportFirmwareVersion("bootloader");
        return link.BootloaderUpgrade();
    case kStateExhausted:
        link.ShowStatus("Device could not be updated any more! Max update num reached!");
        return false;
    case kStateFirmware:
        break;
    default:
        link.ShowStatus("Unknown device state! Please check your hardware!");
        return false;
    }

    std::uint32_t version = 0;
    if (!link.QuerySV(&version)) {
        link.ShowStatus("Communication error 3");
        return false;
    }
    ReportFirmwareVersion(std::to_string(version));
    if (version > kLastSocketVersion) {
        // The transfer runs whatever the entry gave: its bootloader-version test stops it.
        link.EnterBootloader(version >= kFirstChallengeVersion);
        return link.BootloaderUpgrade();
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

SPressOutcome RunUpdate(const std::string& portName, CStatusWindow* statusLine, CWireTrace* trace,
                        const std::atomic<bool>* stop)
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
    const auto dropDtr = [&port](bool drop) { return port.DropDtr(drop); };

    // The stop sits above the trace, so the trace holds only what really crossed the line.
    CSerialPort* line = &port;
    std::optional<CTracedPort> traced;
    if (trace)
        line = &traced.emplace(*line, *trace);
    std::optional<CStoppablePort> stoppable;
    if (stop)
        line = &stoppable.emplace(*line, *stop);
    outcome.upgraded = RunClaimedPress(*line, dropDtr, statusLine);
    outcome.stopped = stoppable && stoppable->Refused();
    // An adapter pulled out fails the road like a dead line; only its device going tells them
    // apart, and the user then needs to plug it in, not to check a cable.
    outcome.unplugged =
        outcome.portOpened && !outcome.upgraded && !outcome.stopped &&
        PortGoneWithin(outcome.openFailure.device, port.LineHungUp() ? kUnplugSettleMs : 0);
    return outcome;
}
