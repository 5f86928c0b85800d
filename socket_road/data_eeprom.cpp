// The EEPROM area into the socketed chip pair by pair ('i') and back in blocks ('d').

#include "image/firmware_image.h"
#include "socket_road/socket_protocol.h"
#include "socket_road/swapped_pairs.h"
#include "update/device_link.h"

// Succeeds once each pair is answered and the closing byte arrives; the answers' contents are not
// compared, so a wrongly taken pair shows only in VerifyDataEeprom.
bool CDeviceLink::WriteDataEeprom()
{
    const SSocketArea pairs = {kEepromAreaOffset, kSocketPairBytes,
                               kEepromAreaSize / kSocketPairBytes};
    return WriteSocketArea(kWriteEepromCommand, pairs, EPhase::kDataEepromWrite,
                           "Communication error 8a", "Communication error 8b");
}

bool CDeviceLink::VerifyDataEeprom()
{
    // The unit count must match the blocks the programmer streams unasked after 'd', because the
    // byte following the last one is read as the closing byte.
    const SSocketArea blocks = {kEepromAreaOffset, kSocketBlockBytes,
                                kEepromAreaSize / kSocketBlockBytes};
    return VerifySocketArea(kVerifyEepromCommand, blocks, EPhase::kDataEepromVerify,
                            "Communication error 9a", "Communication error 9b");
}
