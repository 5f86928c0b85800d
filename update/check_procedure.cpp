#include "update/check_procedure.h"

#include "bootloader/bootloader_version.h"
#include "update/press_port.h"

bool Answered(const SCheckOutcome& check)
{
    if (check.press.stopped)
        return false;
    switch (check.programmer.road) {
    case ERoadChoice::kTransfer:
        // A press would stop at the bootloader's version: "Communication error 13!".
        return IsKnownBootloaderVersion(check.bootloaderVersion);
    case ERoadChoice::kPlainEntry:
    case ERoadChoice::kChallengeEntry:
    case ERoadChoice::kSocket:
    case ERoadChoice::kExhausted:
        return true;
    default:
        return false;
    }
}

namespace {

// The check's exchanges on the link: the press's opening, and a bootloader's version query.
bool CheckOn(CDeviceLink& link, const std::function<bool(bool)>& dropDtr, SCheckOutcome* check)
{
    check->programmer = AskProgrammer(link, dropDtr);
    if (check->programmer.road == ERoadChoice::kTransfer) {
        check->bootloaderAsked = true;
        check->bootloaderVersion = link.QueryBootloaderVersion();
        // Where a press would stop, with its words.
        if (!IsKnownBootloaderVersion(check->bootloaderVersion))
            link.ShowStatus("Communication error 13!");
    }
    return Answered(*check);
}

}   // namespace

SCheckOutcome RunCheck(const std::string& portName, CStatusWindow* statusLine, CWireTrace* trace,
                       const std::atomic<bool>* stop)
{
    SCheckOutcome check;
    check.press = RunOnPort(portName, statusLine, trace, stop,
                            [&check](CDeviceLink& link, const std::function<bool(bool)>& dropDtr,
                                     SPressOutcome*) { return CheckOn(link, dropDtr, &check); });
    return check;
}
