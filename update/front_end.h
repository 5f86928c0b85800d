#pragma once
// The seam between the protocol and whatever shows it: the window, the command line, a test.
// The protocol needs a status line, the application's message box, a pause, and a progress
// report. Each front end installs one CFrontEnd for the process and hands the link a
// CStatusWindow; nothing here knows which toolkit is on the other side.

#include <cstdint>
#include <string>
#include <vector>

#include "serial/open_failure.h"
#include "update/road.h"

// Message box styles and answers, with the values the platform's message box gives them.
enum EBoxStyle : unsigned {
    kBoxOk = 0,          // one OK button, no icon
    kBoxYesNo = 4,       // Yes and No buttons, no icon
    kBoxIconHand = 16,   // the stop icon, one OK button
    // The platform's other icons, for the boxes only the windows raise.
    kBoxIconExclamation = 0x30,
    kBoxIconAsterisk = 0x40,
};
enum EBoxAnswer : int {
    kAnswerOk = 1,
    kAnswerYes = 6,
    kAnswerNo = 7,
};
inline constexpr unsigned kBoxButtonsMask = 0x0F;
inline constexpr unsigned kBoxIconMask = 0xF0;

// Whether a box of this style asks Yes or No.
constexpr bool IsQuestion(unsigned style)
{
    return (style & kBoxButtonsMask) == kBoxYesNo;
}
// What a box that no one answers gives: No to a question, so that no road starts unasked, and
// OK to anything else.
constexpr int UnansweredBoxAnswer(unsigned style)
{
    return IsQuestion(style) ? kAnswerNo : kAnswerOk;
}

// Which stretch of a road is running, for progress bars.
enum class EPhase {
    kFlashWrite,   // bootloader road
    kFlashVerify,
    kEepromWrite,
    kEepromVerify,
    kProgramWrite,   // socket road
    kProgramVerify,
    kDataEepromWrite,
    kDataEepromVerify,
    kConfiguration,
};
const char* PhaseName(EPhase phase);

// The road whose stretch the phase is.
ERoad RoadOf(EPhase phase);

// Where a press stands, told by the procedure as it gets there. The status line shows the same
// points in words; those are for people to read, and no front end decides by them.
enum class EPressStage {
    kConnecting,           // the press has begun: the reset and the state probe
    kBootloaderTransfer,   // the bootloader road's transfer has begun
    kSocketTransfer,       // the socket road's set-up of the chip in the ZIP socket has begun
};
// The road whose transfer the stage begins; kNone while connecting.
ERoad RoadOf(EPressStage stage);

struct SProgress {
    EPhase phase;
    int done;    // blocks (or pairs, or register writes) finished in this phase
    int total;   // blocks in this phase
};

// The status line control the link writes on. It may disappear while a press runs (the window
// was destroyed): then IsWindow answers false and texts are dropped.
class CStatusWindow {
public:
    virtual ~CStatusWindow() = default;
    virtual bool IsWindow() const = 0;
    virtual void SetWindowText(const std::string& text) = 0;
};

class CFrontEnd {
public:
    virtual ~CFrontEnd() = default;
    // A modal box titled with the application's name; returns the answer (kAnswerOk, ...).
    virtual int MessageBox(const std::string& text, unsigned style) = 0;
    // A plain wait on the calling thread.
    virtual void Sleep(unsigned milliseconds) = 0;
    // Where the press has come to, just before the status line says so in words. Front ends
    // that follow no stages leave it as it is.
    virtual void ReportStage(EPressStage stage) { (void)stage; }
    // What the programmer said it runs before the road: its firmware version ("130"), or
    // "bootloader" when it was found in its bootloader. For the press's record.
    virtual void ReportFirmwareVersion(const std::string& version) { (void)version; }
    // How far a road has come. Front ends that show no progress leave it as it is.
    virtual void ReportProgress(const SProgress& progress) { (void)progress; }
    // Before the road starts: other processes have the port `device` open and may take the
    // programmer's replies. A warning, not a refusal: the road goes on.
    virtual void ReportOtherOpeners(const std::string& device,
                                    const std::vector<SDeviceOpener>& openers)
    {
        (void)device;
        (void)openers;
    }
};

// Installs the process's front end; returns the one it replaces. Without one, boxes answer
// kAnswerNo (so no road starts unasked) and pauses sleep on the calling thread.
CFrontEnd* InstallFrontEnd(CFrontEnd* frontEnd);

// The application's message box, for the boxes that are not errors (the Yes/No question, the
// socket road's closing instruction).
int AppMessageBox(const std::string& text, unsigned style);
// A failure at one exchange: a modal box with the given style (every caller passes
// kBoxIconHand), no help context. Returns the answer, which no caller uses.
int ShowError(const std::string& text, unsigned style);
// The fixed pauses of the protocol, in milliseconds.
void Pause(unsigned milliseconds);
void ReportStage(EPressStage stage);
void ReportProgress(EPhase phase, int done, int total);
void ReportFirmwareVersion(const std::string& version);
void ReportOtherOpeners(const std::string& device, const std::vector<SDeviceOpener>& openers);
