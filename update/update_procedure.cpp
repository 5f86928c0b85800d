#include "update/update_procedure.h"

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

bool RunPress(CDeviceLink& link, const std::function<bool(bool)>& dropDtr)
{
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
    if (version > kLastSocketVersion) {
        // The transfer runs whatever the entry gave: its bootloader-version test stops it.
        link.EnterBootloader(version >= kFirstChallengeVersion);
        return link.BootloaderUpgrade();
    }

    if (AppMessageBox("Put PIC 18F252 in ZIP socket and remove ICSP jumper.", kBoxYesNo)
        == kAnswerNo)
        return false;
    Pause(kBeforeDvMs);
    if (!link.QueryDV(nullptr)) {
        link.ShowStatus("Communication error 4");
        return false;
    }
    Pause(kBeforeSocketMs);
    return link.SocketUpgrade();
}

} // namespace

bool RunUpdateOn(CSerialPort& port, const std::function<bool(bool)>& dropDtr,
                 CStatusWindow* statusLine)
{
    port.SetTimeouts(kReplyTimeoutMs, kWriteTimeoutMs, kReplyIntervalMs);
    CDeviceLink link(&port, statusLine);   // closes the port when it goes
    return RunPress(link, dropDtr);
}

SPressOutcome RunUpdate(const std::string& portName, CStatusWindow* statusLine,
                        CWireTrace* trace, const std::atomic<bool>* stop)
{
    SPressOutcome outcome;
    CComPort port(portName.c_str());
    outcome.portOpened = port.IsOpen();
    outcome.openFailure = port.LastOpenFailure();
    const auto dropDtr = [&port](bool drop) { return port.DropDtr(drop); };

    // The stop sits above the trace, so the trace holds only what really crossed the line.
    CSerialPort* line = &port;
    std::optional<CTracedPort> traced;
    if (trace)
        line = &traced.emplace(*line, *trace);
    std::optional<CStoppablePort> stoppable;
    if (stop)
        line = &stoppable.emplace(*line, *stop);
    outcome.upgraded = RunUpdateOn(*line, dropDtr, statusLine);
    outcome.stopped = stoppable && stoppable->Refused();
    // An adapter pulled out fails the road like a dead line; only its device going tells them
    // apart, and the user then needs to plug it in, not to check a cable.
    outcome.unplugged = outcome.portOpened && !outcome.upgraded && !outcome.stopped &&
                        !PortPresent(outcome.openFailure.device);
    return outcome;
}
