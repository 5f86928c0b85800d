// The program area into the socketed chip ('Q') and back for comparison ('T').

#include <algorithm>

#include "image/firmware_image.h"
#include "socket_road/socket_protocol.h"
#include "socket_road/swapped_pairs.h"
#include "update/device_link.h"

namespace {}   // namespace

// From word `start` on, one block per 16 words of the working count (a remainder of fewer than
// 16 words is not sent).
CDeviceLink::SSocketArea CDeviceLink::ProgramArea()
{
    constexpr auto kImageBytes = static_cast<std::int64_t>(kImageSize);
    const std::int64_t firstOffset = 2 * std::int64_t{FirmwareImage::addressRecord.start};
    // The records are shared with the other road; whatever they hold, no block reads past
    // the image.
    const std::int64_t fitting = firstOffset < 0 || firstOffset > kImageBytes
                                     ? 0
                                     : (kImageBytes - firstOffset) / kSocketBlockBytes;
    const std::int64_t blocks =
        std::clamp<std::int64_t>(FirmwareImage::workingCount / kSocketBlockWords, 0, fitting);
    return {static_cast<std::uint32_t>(fitting ? firstOffset : 0), kSocketBlockBytes,
            static_cast<std::int32_t>(blocks)};
}

bool CDeviceLink::WriteProgramMemory()
{
    return WriteSocketArea(kWriteProgramCommand, ProgramArea(), EPhase::kProgramWrite,
                           "Communication error 6a", "Communication error 6b");
}

bool CDeviceLink::VerifyProgramMemory()
{
    return VerifySocketArea(kVerifyProgramCommand, ProgramArea(), EPhase::kProgramVerify,
                            "Communication error 7a", "Communication error 7b");
}
