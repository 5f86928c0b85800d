// The nine bytes the programmer sends on its own after the eight-byte group: read, not judged.

#include "update/device_link.h"

namespace {
constexpr std::int32_t kNineBytes = 9;
}   // namespace

bool CDeviceLink::ReadNineBytes()
{
    std::uint8_t bytes[kNineBytes] = {};
    if (!Transact(bytes, kNineBytes, nullptr, 0)) {
        ShowError("Communication error 11a", kBoxIconHand);
        return false;
    }
    return true;
}
