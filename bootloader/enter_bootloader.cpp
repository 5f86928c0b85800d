#include "bootloader/bootloader_protocol.h"
#include "image/firmware_image.h"
#include "update/device_link.h"

bool CDeviceLink::EnterBootloader(bool challenge)
{
    if (challenge)
        return EnterWithChallenge();
    if (!SendCommand(kBootloaderEnter))
        return false;
    Pause(kAfterEntryMs);
    return true;
}

bool CDeviceLink::EnterWithChallenge()
{
    // reply[0] takes the echo and then each round's byte, reply[1] the first challenge. Zero is
    // not the echo, so silence in the opening exchange ends the entry quietly.
    std::uint8_t reply[2] = {0, 0};
    if (!Transact(reply, 2, &kBootloaderEnter, 1)) {
        ShowError("Communication error e1", kBoxIconHand);
        return false;
    }
    if (reply[0] != kBootloaderEnter)
        return false;

    const std::uint8_t key = BootloaderResponseKey();
    std::uint8_t answer = reply[1] ^ key;
    for (int round = 0; round < kChallengeRounds; ++round) {
        // A byte that does not come leaves the previous one in the cell; the answer is made from
        // it all the same, and the bootloader is the judge of it.
        if (!Transact(&reply[0], 1, &answer, 1)) {
            ShowError("Communication error e11", kBoxIconHand);
            return false;
        }
        answer = reply[0] ^ key;
    }
    Pause(kAfterEntryMs);
    return true;
}
