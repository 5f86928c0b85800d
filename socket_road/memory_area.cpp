// The one block mechanism behind the four memory phases: what differs between program memory
// and EEPROM is only where the area lies, how it is cut, and which texts a failure shows.

#include <algorithm>

#include "image/firmware_image.h"
#include "socket_road/swapped_pairs.h"
#include "update/device_link.h"

bool CDeviceLink::WriteSocketArea(std::uint8_t command, const SSocketArea& area, EPhase phase,
                                  const char* pieceFailedText, const char* closingFailedText)
{
    ReportProgress(phase, 0, area.units);
    if (!SendCommand(command))
        return false;
    std::uint8_t piece[kSocketBlockBytes] = {};
    std::uint8_t reply[kSocketBlockBytes] = {};
    const auto length = static_cast<std::int32_t>(area.unitBytes);
    for (std::int32_t unit = 0; unit < area.units; ++unit) {
        CopySwappedPairs(FirmwareImage::image + area.firstOffset + unit * area.unitBytes,
                         area.unitBytes, piece);
        // The programmer answers every piece; what it answers is its own business, but the
        // next piece must wait for it.
        if (!Transact(reply, length, piece, length)) {
            ShowError(pieceFailedText, kBoxIconHand);
            return false;
        }
        ReportProgress(phase, unit + 1, area.units);
    }
    return ReadClosingByte(closingFailedText);
}

bool CDeviceLink::VerifySocketArea(std::uint8_t command, const SSocketArea& area, EPhase phase,
                                   const char* pieceFailedText, const char* closingFailedText)
{
    ReportProgress(phase, 0, area.units);
    if (!SendCommand(command))
        return false;
    std::uint8_t expected[kSocketBlockBytes] = {};
    std::uint8_t received[kSocketBlockBytes] = {};
    const auto length = static_cast<std::int32_t>(area.unitBytes);
    for (std::int32_t unit = 0; unit < area.units; ++unit) {
        CopySwappedPairs(FirmwareImage::image + area.firstOffset + unit * area.unitBytes,
                         area.unitBytes, expected);
        // Bytes that never come keep this pre-set, which no correct block can hold: otherwise
        // a programmer that fell silent after a run of equal blocks would pass.
        std::transform(expected, expected + length, received,
                       [](std::uint8_t byte) { return static_cast<std::uint8_t>(~byte); });
        if (!Transact(received, length, nullptr, 0) ||
            !std::equal(expected, expected + length, received)) {
            ShowError(pieceFailedText, kBoxIconHand);
            return false;
        }
        ReportProgress(phase, unit + 1, area.units);
    }
    return ReadClosingByte(closingFailedText);
}

bool CDeviceLink::ReadClosingByte(const char* failedText)
{
    std::uint8_t closing = 0;
    if (!Transact(&closing, 1, nullptr, 0)) {
        ShowError(failedText, kBoxIconHand);
        return false;
    }
    return true;
}
