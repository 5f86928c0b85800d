// The configuration phase: the opening selector sequence, the six register writes, and the
// closing value.

#include <iterator>

#include "socket/socket_protocol.h"
#include "update/device_link.h"

namespace {

constexpr int kOpeningZeros = 3;

struct SRegisterRow {
    std::uint8_t value[2];
    std::uint8_t selector;
};
// In the order they go; selector 12 comes before 10.
constexpr SRegisterRow kRegisterRows[] = {
    {{0x22, 0x00}, 2}, {{0x0F, 0x06}, 4}, {{0x01, 0x00}, 6},
    {{0x00, 0x81}, 8}, {{0x00, 0x00}, 12}, {{0x00, 0x0F}, 10},
};
constexpr int kRegisterCount = static_cast<int>(std::size(kRegisterRows));

} // namespace

bool CDeviceLink::WriteConfiguration()
{
    ReportProgress(EPhase::kConfiguration, 0, kRegisterCount);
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
    for (int row = 0; row < kRegisterCount; ++row) {
        registersWritten =
            WriteRegister(kRegisterRows[row].value, kRegisterRows[row].selector) && registersWritten;
        ReportProgress(EPhase::kConfiguration, row + 1, kRegisterCount);
    }
    if (!SendCommand(kValueCommand) || !registersWritten) {
        ShowError("Communication error 12e", kBoxIconHand);
        return false;
    }
    return SendEchoed(kClosingValue, std::size(kClosingValue), "Communication error 12f",
                      "Communication error 12f");
}
