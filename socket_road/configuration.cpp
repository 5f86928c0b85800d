// The configuration phase: the opening selector sequence, the six register writes, and the
// closing value.

#include "socket_road/socket_protocol.h"
#include "update/device_link.h"

namespace {

constexpr int kOpeningZeros = 3;

}   // namespace

bool CDeviceLink::WriteConfiguration()
{
    ReportProgress(EPhase::kConfiguration, 0, kConfigurationRowCount);
    if (!SendCommand(kSelectorOpen)) {
        ShowError("Communication error 12a", kBoxIconHand);
        return false;
    }
    if (!SendCommand(kSelectorBank)) {
        ShowError("Communication error 12b", kBoxIconHand);
        return false;
    }
    // The zeros, the register writes and the closing 'p' each run whole before they are
    // judged, so the programmer's sequence stays in step with what it was sent.
    bool zerosEchoed = true;
    for (int i = 0; i < kOpeningZeros; ++i)
        zerosEchoed = SendCommand(0x00) && zerosEchoed;
    if (!zerosEchoed) {
        ShowError("Communication error 12c", kBoxIconHand);
        return false;
    }
    if (!SendCommand(0x01)) {
        ShowError("Communication error 12d", kBoxIconHand);
        return false;
    }

    bool registersWritten = true;
    for (int row = 0; row < kConfigurationRowCount; ++row) {
        const SRegisterRow& written = kConfigurationRows[row];
        registersWritten = WriteRegister(written.value, written.selector) && registersWritten;
        ReportProgress(EPhase::kConfiguration, row + 1, kConfigurationRowCount);
    }
    if (!SendCommand(kValueCommand) || !registersWritten) {
        ShowError("Communication error 12e", kBoxIconHand);
        return false;
    }
    return SendEchoed(kClosingValue, std::size(kClosingValue), "Communication error 12f",
                      "Communication error 12f");
}
