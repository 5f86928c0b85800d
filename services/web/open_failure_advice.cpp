#include "services/open_failure_words.h"

// In the page the port is whatever the user picked in the browser's own chooser, and the
// browser, not the page, decides who may use it.
std::string OpenFailureAdvice(EOpenFailureKind kind)
{
    switch (kind) {
    case EOpenFailureKind::kNotFound:
        return "Press COM Settings and choose the programmer in the browser's list; check that it "
               "is plugged in.";
    case EOpenFailureKind::kBusy:
        return "Close any other program or browser tab that uses the port and press again; on "
               "Linux your user must also be allowed to use serial ports (the dialout group).";
    case EOpenFailureKind::kPermission:
        return "Allow this site to use serial ports in the browser's site settings, then choose "
               "the port again with COM Settings.";
    case EOpenFailureKind::kNotSerial:
    case EOpenFailureKind::kNoUart:
    case EOpenFailureKind::kConsole:
    case EOpenFailureKind::kControllingTerminal:
    case EOpenFailureKind::kSessionTerminal:
    case EOpenFailureKind::kRefusedName:
        return "Press COM Settings and choose the programmer's port.";
    case EOpenFailureKind::kNone:
    case EOpenFailureKind::kOther:
        break;
    }
    return "";
}
