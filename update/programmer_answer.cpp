#include "update/programmer_answer.h"

#include "update/dtr_pulse.h"
#include "update/front_end.h"
#include "update/state_probe.h"

namespace {
constexpr std::uint32_t kLastSocketVersion = 120;
constexpr std::uint32_t kFirstChallengeVersion = 128;
}   // namespace

ERoadChoice ChooseRoad(std::int32_t state, std::uint32_t firmwareVersion)
{
    switch (state) {
    case kStateBootloader:
        return ERoadChoice::kTransfer;
    case kStateExhausted:
        return ERoadChoice::kExhausted;
    case kStateFirmware:
        break;
    default:
        return ERoadChoice::kUnknownState;
    }
    if (firmwareVersion >= kFirstChallengeVersion)
        return ERoadChoice::kChallengeEntry;
    if (firmwareVersion > kLastSocketVersion)
        return ERoadChoice::kPlainEntry;
    return ERoadChoice::kSocket;
}

SProgrammerAnswer AskProgrammer(CDeviceLink& link, const std::function<bool(bool)>& dropDtr)
{
    ReportStage(EPressStage::kConnecting);
    link.ShowStatus("Connecting....");

    PulseDtr(dropDtr);
    // Whatever came before the reset (the rest of a stream a failed press walked away from) is
    // no answer to the probe: without this the next press reads it as the programmer's state.
    if (CSerialPort* port = link.Port())
        port->PurgeInput();

    SProgrammerAnswer answer;
    if (!link.QueryState(&answer.state)) {
        link.ShowStatus("Communication error 2!");
        return answer;
    }
    answer.road = ChooseRoad(answer.state, 0);
    switch (answer.road) {
    case ERoadChoice::kExhausted:
        link.ShowStatus("Device could not be updated any more! Max update num reached!");
        return answer;
    case ERoadChoice::kUnknownState:
        link.ShowStatus("Unknown device state! Please check your hardware!");
        return answer;
    case ERoadChoice::kTransfer:
        return answer;
    default:
        break;
    }
    if (!link.QuerySV(&answer.firmwareVersion)) {
        answer.road = ERoadChoice::kVersionFailed;
        link.ShowStatus("Communication error 3");
        return answer;
    }
    answer.road = ChooseRoad(answer.state, answer.firmwareVersion);
    return answer;
}
