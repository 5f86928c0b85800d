// The exchange that sends a few bytes and wants them repeated, plus one byte of the
// programmer's own: the 'h' group and every register value.

#include <algorithm>

#include "update/device_link.h"

namespace {
constexpr std::uint32_t kLongestEchoedRequest = 8;
}   // namespace

bool CDeviceLink::SendEchoed(const std::uint8_t* request, std::uint32_t length,
                             const char* failedText, const char* differsText)
{
    length = std::min(length, kLongestEchoedRequest);
    // The repeat is pre-set to what it cannot hold, so bytes that never come never match (a
    // zero value would otherwise pass against a silent programmer); the extra byte to zero.
    std::uint8_t reply[kLongestEchoedRequest + 1] = {};
    std::transform(request, request + length, reply,
                   [](std::uint8_t byte) { return static_cast<std::uint8_t>(~byte); });
    const auto requestLength = static_cast<std::int32_t>(length);
    if (!Transact(reply, requestLength + 1, request, requestLength)) {
        ShowError(failedText, kBoxIconHand);
        return false;
    }
    if (!std::equal(request, request + length, reply)) {
        ShowError(differsText, kBoxIconHand);
        return false;
    }
    return true;
}
