// The socket road: the programmer's running firmware programs a blank PIC18F252 in its ZIP
// socket. The set-up hands it the two parameter blocks; then the memory phases and the
// configuration phase run in a fixed order, each only after all before it succeeded.

#include "image/firmware_image.h"
#include "socket_road/socket_protocol.h"
#include "update/device_link.h"

namespace {

struct SSetupStep {
    const std::uint8_t* request;
    std::int32_t requestLength;
    std::uint8_t answer;
    const char* errorText;
};

struct SSocketPhase {
    bool (CDeviceLink::*run)();
    const char* failedStatus;
    unsigned pauseAfterMs;
};
constexpr SSocketPhase kPhases[] = {
    {&CDeviceLink::WriteProgramMemory, "Communication error 6!", 0},
    {&CDeviceLink::VerifyProgramMemory, "Communication error 7!", 0},
    {&CDeviceLink::WriteDataEeprom, "Communication error 8!", 0},
    {&CDeviceLink::VerifyDataEeprom, "Communication error 9!", 0},
    {&CDeviceLink::WriteEightBytes, "Communication error 10!", 0},
    {&CDeviceLink::ReadNineBytes, "Communication error 11!", kBeforeConfigurationMs},
    {&CDeviceLink::WriteConfiguration, "Communication error 12!", kAfterConfigurationMs},
};

}   // namespace

bool CDeviceLink::SocketUpgrade()
{
    ReportStage(EPressStage::kSocketTransfer);
    ShowStatus("Upgrading.... please wait!");
    if (m_port) {
        m_port->PurgeOutput();
        m_port->PurgeInput();
    }
    // The phases take the program area from these shared records, which stay so afterwards.
    FirmwareImage::workingCount = FirmwareImage::addressRecord.end;
    FirmwareImage::addressRecord.start = 0;

    const SSetupStep setup[] = {
        {&kSetupOpen, 1, kSetupOpenAnswer, "Communication error 5a"},
        {&kFirstBlockCommand, 1, kFirstBlockCommand, "Communication error 5b"},
        {FirmwareImage::firstParameterBlock, kFirstParameterBlockSize, kBlockAccepted,
         "Communication error 5c"},
        {&kSecondBlockCommand, 1, kSecondBlockCommand, "Communication error 5d"},
        {FirmwareImage::secondParameterBlock, kSecondParameterBlockSize, kBlockAccepted,
         "Communication error 5e"},
    };
    // One cell for every step, set once and never cleared: a step that hears nothing finds
    // the previous step's answer, which never passes its own test. A failed exchange is no
    // error here; the first phase's command then reports the line.
    std::uint8_t answer = 0;
    for (const SSetupStep& step : setup) {
        if (Transact(&answer, 1, step.request, step.requestLength) && answer != step.answer) {
            ShowError(step.errorText, kBoxIconHand);
            ShowStatus("Communication error 5!");
            return false;
        }
    }
    std::uint8_t finishReply[kSetupFinishReplyBytes] = {};
    Transact(finishReply, kSetupFinishReplyBytes, &kSetupFinish, 1);   // not judged

    for (const SSocketPhase& phase : kPhases) {
        if (!(this->*phase.run)()) {
            ShowStatus(phase.failedStatus);
            return false;
        }
        if (phase.pauseAfterMs)
            Pause(phase.pauseAfterMs);
    }

    ShowStatus("Current operation");
    AppMessageBox("Upgrade completed! Remove power and put PIC18F252 in DIL socket.", kBoxOk);
    return true;
}
