/*
 * Describes the program area to the shared block routines, once for writing and once for
 * verifying. Both methods take the start address from FirmwareImage::addressRecord, which
 * BootloaderUpgrade sets before its phases run, so that must come first.
 */
#include "bootloader/bootloader_protocol.h"
#include "image/firmware_image.h"
#include "update/device_link.h"

namespace {
// 504 blocks of 32 program words: 0x200 to 0x7FFF, all of program memory above the bootloader.
constexpr std::int32_t kFlashWorkingCount = 16128;
constexpr std::int32_t kWordsPerBlock = kBlockBytes / 2;
}   // namespace

bool CDeviceLink::WriteFlashBlocks()
{
    FirmwareImage::workingCount = kFlashWorkingCount;
    return WriteBlocks({kBootloaderWriteFlash,
                        static_cast<std::uint32_t>(FirmwareImage::addressRecord.start),
                        kProgramAreaOffset, FirmwareImage::workingCount / kWordsPerBlock,
                        EPhase::kFlashWrite, "Communication error 14a", nullptr});
}

bool CDeviceLink::VerifyFlashBlocks()
{
    // Set again rather than taken from the write phase, so this phase always covers 16128 / 32 =
    // 504 blocks.
    FirmwareImage::workingCount = kFlashWorkingCount;
    return VerifyBlocks(
        {kBootloaderVerifyFlash, static_cast<std::uint32_t>(FirmwareImage::addressRecord.start),
         kProgramAreaOffset, FirmwareImage::workingCount / kWordsPerBlock, EPhase::kFlashVerify,
         "Communication error 15a", "Communication error 15b"});
}
