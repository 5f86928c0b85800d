#include "bootloader/bootloader_protocol.h"
#include "bootloader/bootloader_version.h"
#include "image/firmware_image.h"
#include "update/device_link.h"

namespace {
// Program memory below it is the bootloader's own: the transfer begins above it.
constexpr std::int32_t kFirstFlashAddress = std::int32_t{kBootloaderAreaSize};

struct STransferPhase {
    bool (CDeviceLink::*run)();
    const char* failureStatus;
};
constexpr STransferPhase kPhases[] = {
    {&CDeviceLink::WriteFlashBlocks, "Communication error 14!"},
    {&CDeviceLink::VerifyFlashBlocks, "Communication error 15!"},
    {&CDeviceLink::WriteEepromBlocks, "Communication error 16!"},
    {&CDeviceLink::VerifyEepromBlocks, "Communication error 17!"},
};
}   // namespace

bool CDeviceLink::BootloaderUpgrade()
{
    FirmwareImage::addressRecord.start = kFirstFlashAddress;
    // Whatever the firmware or the entry left on the line is no answer to what follows.
    if (m_port) {
        m_port->PurgeOutput();
        m_port->PurgeInput();
    }
    ReportStage(EPressStage::kBootloaderTransfer);
    ShowStatus("Upgrading.... please wait!");

    if (!IsKnownBootloaderVersion(QueryBootloaderVersion())) {
        ShowStatus("Communication error 13!");
        return false;
    }
    for (const STransferPhase& phase : kPhases) {
        Pause(kBetweenPhasesMs);
        if (!(this->*phase.run)()) {
            ShowStatus(phase.failureStatus);
            return false;
        }
    }
    Pause(kBeforeFinishMs);
    // A failed close has said so in its own box; the status line keeps "Upgrading....".
    if (!FinishTransfer())
        return false;
    ShowStatus("Upgrade completed!");
    return true;
}
