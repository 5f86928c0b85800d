// One register write: 'p' and the two value bytes, then the selector sequence that names the
// register.

#include "socket_road/socket_protocol.h"
#include "update/device_link.h"

namespace {

constexpr std::uint32_t kValueBytes = 2;

}   // namespace

bool CDeviceLink::WriteRegister(const std::uint8_t value[2], std::uint8_t selector)
{
    if (!SendCommand(kValueCommand)) {
        ShowError("Communication error w1", kBoxIconHand);
        return false;
    }
    if (!SendEchoed(value, kValueBytes, "Communication error w2", "Communication error w2"))
        return false;

    // A lost 0x8E is reported but the bank byte still goes, so the programmer's sequence stays
    // in step; the write ends at the bank byte either way.
    const bool opened = SendCommand(kSelectorOpen);
    if (!opened)
        ShowError("Communication error w3", kBoxIconHand);
    if (!SendCommand(kSelectorBank) || !opened) {
        ShowError("Communication error w4", kBoxIconHand);
        return false;
    }

    struct SSelectorStep {
        std::uint8_t command;
        const char* failedText;
    };
    const SSelectorStep rest[] = {
        {0x00, "Communication error w5"},
        {selector, "Communication error w5"},
        {0x00, "Communication error w6"},
        {0x01, "Communication error w7"},
    };
    for (const SSelectorStep& step : rest) {
        if (!SendCommand(step.command)) {
            ShowError(step.failedText, kBoxIconHand);
            return false;
        }
    }
    return true;
}
