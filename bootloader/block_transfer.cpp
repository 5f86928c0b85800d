// The block loop that all four transfer phases share: flash and EEPROM differ only in their
// command, first address and where their bytes lie in the image.

#include <algorithm>

#include "bootloader/bootloader_protocol.h"
#include "bootloader/bootloader_version.h"
#include "image/firmware_image.h"
#include "update/device_link.h"

namespace {
// A programmer that has stopped answering would otherwise cost a reply timeout on every frame
// left (504 x 5 s in the flash phase). One or two lost answers are a noisy line and the frames
// were most likely taken; three in a row, not one byte among them, is a programmer gone quiet.
constexpr int kSilentAnswersEndingAPhase = 3;
}   // namespace

bool CDeviceLink::WriteBlocks(const SBlockRun& run)
{
    std::uint8_t frame[kWriteFrameBytes];
    frame[0] = run.command;
    ReportProgress(run.phase, 0, run.blocks);
    int silentAnswers = 0;
    for (std::int32_t block = 0; block < run.blocks; ++block) {
        const auto address = static_cast<std::uint32_t>(run.firstAddress + kBlockBytes * block);
        PutBlockAddress(frame, address);
        std::copy_n(FirmwareImage::image + run.imageBase + address, kBlockBytes,
                    frame + kBlockDataOffset);
        frame[kWriteFrameBytes - 1] = FrameChecksum(frame, kWriteFrameBytes - 1);
        std::uint8_t answer = 0;   // the bootloader's word on the frame; not judged
        std::int32_t received = 0;
        const bool exchanged = Transact(&answer, 1, frame, kWriteFrameBytes, &received);
        silentAnswers = received > 0 ? 0 : silentAnswers + 1;
        if (!exchanged || silentAnswers == kSilentAnswersEndingAPhase) {
            ShowError(run.failedText, kBoxIconHand);
            return false;
        }
        ReportProgress(run.phase, block + 1, run.blocks);
    }
    return true;
}

bool CDeviceLink::VerifyBlocks(const SBlockRun& run)
{
    const std::int32_t replyLength = VerifyReplyLength(g_bootloaderVersion);
    std::uint8_t reply[kBlockBytes + 2] = {};
    std::uint8_t request[kVerifyRequestBytes];
    request[0] = run.command;
    ReportProgress(run.phase, 0, run.blocks);
    for (std::int32_t block = 0; block < run.blocks; ++block) {
        const auto address = static_cast<std::uint32_t>(run.firstAddress + kBlockBytes * block);
        PutBlockAddress(request, address);
        request[kVerifyRequestBytes - 1] = FrameChecksum(request, kVerifyRequestBytes - 1);
        const std::uint8_t* expected = FirmwareImage::image + run.imageBase + address;
        // A byte that does not arrive keeps what the cell held. Left at the previous block, it
        // would pass wherever two blocks are alike (erased areas are); its complement never can.
        std::transform(expected, expected + kBlockBytes, reply,
                       [](std::uint8_t byte) { return static_cast<std::uint8_t>(~byte); });
        if (!Transact(reply, replyLength, request, kVerifyRequestBytes)) {
            ShowError(run.failedText, kBoxIconHand);
            return false;
        }
        if (!std::equal(expected, expected + kBlockBytes, reply)) {
            ShowError(run.differText, kBoxIconHand);
            return false;
        }
        ReportProgress(run.phase, block + 1, run.blocks);
    }
    return true;
}
