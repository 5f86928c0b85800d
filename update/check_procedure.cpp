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

SCheckOutcome RunCheck(const std::string& portName, CStatusWindow* statusLine, CWireTrace* trace,
                       const std::atomic<bool>* stop)
{
    SCheckOutcome check;
    check.press = RunOnPort(
        portName, statusLine, trace, stop,
        [&check](CDeviceLink& link, const std::function<bool(bool)>& dropDtr, SPressOutcome*) {
            check.programmer = AskProgrammer(link, dropDtr);
            if (check.programmer.road == ERoadChoice::kTransfer) {
                check.bootloaderAsked = true;
                check.bootloaderVersion = link.QueryBootloaderVersion();
            }
            return TakesARoad(check.programmer.road) ||
                   check.programmer.road == ERoadChoice::kExhausted;
        });
    return check;
}
