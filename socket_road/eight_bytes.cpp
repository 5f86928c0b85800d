// The eight-byte group ('h'): offsets 0x510 to 0x517 once more on their own, repeated back.

#include "image/firmware_image.h"
#include "socket_road/socket_protocol.h"
#include "socket_road/swapped_pairs.h"
#include "update/device_link.h"

bool CDeviceLink::WriteEightBytes()
{
    if (!SendCommand(kEightBytesCommand))
        return false;
    std::uint8_t group[kEightByteGroupSize];
    CopySwappedPairs(FirmwareImage::image + kEightByteGroupOffset, kEightByteGroupSize, group);
    return SendEchoed(group, kEightByteGroupSize, "Communication error 10a",
                      "Communication error 10b");
}
