#include "update/device_link.h"
#include "update/state_probe.h"

bool CDeviceLink::QueryState(std::int32_t* state)
{
    *state = 0;
    std::uint8_t reply = 0;   // none of the three state codes
    if (!Transact(&reply, 1, &kStateProbe, 1))
        return false;
    if (reply == kStateExhausted || reply == kStateBootloader || reply == kStateFirmware)
        *state = reply;
    return true;
}

bool CDeviceLink::QuerySV(std::uint32_t* version)
{
    return QueryVersion("SV\r", version);
}

bool CDeviceLink::QueryDV(std::uint32_t* version)
{
    return QueryVersion("DV\r", version);
}

bool CDeviceLink::QueryVersion(const char request[3], std::uint32_t* version)
{
    std::uint8_t reply[kVersionReplyLength] = {};
    if (!Transact(reply, kVersionReplyLength, reinterpret_cast<const std::uint8_t*>(request),
                  kVersionQueryBytes))
        return false;
    // Only the low four bits of each digit count, so ':' (0x3A) reads as ten.
    if (version)
        *version = 100u * (reply[0] & 0x0Fu) + 10u * (reply[1] & 0x0Fu) + (reply[2] & 0x0Fu);
    return true;
}
