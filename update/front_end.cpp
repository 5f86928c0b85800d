#include "update/front_end.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Used until a front end installs itself: no one to ask, so questions are answered No.
class CHeadlessFrontEnd final : public CFrontEnd {
public:
    int MessageBox(const std::string&, unsigned style) override
    {
        // kBoxIconHand (16) has no button bits set and gives kAnswerOk; kBoxYesNo (4) gives
        // kAnswerNo.
        return UnansweredBoxAnswer(style);
    }
    void Sleep(unsigned milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

CHeadlessFrontEnd g_headless;
// Not owned; the atomic covers only the pointer, so an installed object must outlive calls running
// through it.
std::atomic<CFrontEnd*> g_frontEnd{&g_headless};

}   // namespace

CFrontEnd* InstallFrontEnd(CFrontEnd* frontEnd)
{
    CFrontEnd* previous = g_frontEnd.exchange(frontEnd ? frontEnd : &g_headless);
    // Null stands for the built-in object both ways, so passing the result back restores the
    // earlier state.
    return previous == &g_headless ? nullptr : previous;
}

int AppMessageBox(const std::string& text, unsigned style)
{
    return g_frontEnd.load()->MessageBox(text, style);
}

int ShowError(const std::string& text, unsigned style)
{
    return AppMessageBox(text, style);
}

void Pause(unsigned milliseconds)
{
    g_frontEnd.load()->Sleep(milliseconds);
}

void ReportStage(EPressStage stage)
{
    g_frontEnd.load()->ReportStage(stage);
}

void ReportProgress(EPhase phase, int done, int total)
{
    g_frontEnd.load()->ReportProgress(SProgress{phase, done, total});
}

void ReportFirmwareVersion(const std::string& version)
{
    g_frontEnd.load()->ReportFirmwareVersion(version);
}

void ReportOtherOpeners(const std::string& device, const std::vector<SDeviceOpener>& openers)
{
    g_frontEnd.load()->ReportOtherOpeners(device, openers);
}

const char* PhaseName(EPhase phase)
{
    switch (phase) {
    case EPhase::kFlashWrite:
        return "program memory write";
    case EPhase::kFlashVerify:
        return "program memory verify";
    case EPhase::kEepromWrite:
        return "EEPROM write";
    case EPhase::kEepromVerify:
        return "EEPROM verify";
    case EPhase::kProgramWrite:
        return "program memory write";
    case EPhase::kProgramVerify:
        return "program memory verify";
    case EPhase::kDataEepromWrite:
        return "EEPROM write";
    case EPhase::kDataEepromVerify:
        return "EEPROM verify";
    case EPhase::kConfiguration:
        return "configuration";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

ERoad RoadOf(EPhase phase)
{
    switch (phase) {
    case EPhase::kFlashWrite:
    case EPhase::kFlashVerify:
    case EPhase::kEepromWrite:
    case EPhase::kEepromVerify:
        return ERoad::kBootloader;
    case EPhase::kProgramWrite:
    case EPhase::kProgramVerify:
    case EPhase::kDataEepromWrite:
    case EPhase::kDataEepromVerify:
    case EPhase::kConfiguration:
        return ERoad::kSocket;
    }
    return ERoad::kNone;
}

ERoad RoadOf(EPressStage stage)
{
    switch (stage) {
    case EPressStage::kConnecting:
        return ERoad::kNone;
    case EPressStage::kBootloaderTransfer:
        return ERoad::kBootloader;
    case EPressStage::kSocketTransfer:
        return ERoad::kSocket;
    }
    return ERoad::kNone;
}
