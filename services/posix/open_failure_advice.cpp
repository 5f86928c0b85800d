/*
 * Maps each kind of failed port open to the next step for a Linux user, as full sentences ready to
 * show; kinds with no known remedy give an empty string.
 */
#include "services/open_failure_words.h"

std::string OpenFailureAdvice(EOpenFailureKind kind)
{
    // With no default label, a compiler that warns on unhandled enumerators can point out a newly
    // added kind; until it gets a case, it yields the empty string.
    switch (kind) {
    case EOpenFailureKind::kNotFound:
        return "Check the cable and the port name; COM Settings and korvel-update --list-ports "
               "show the ports of this machine.";
    case EOpenFailureKind::kBusy:
        return "Close that program and press again.";
    case EOpenFailureKind::kPermission:
        return "Add your user to the dialout group (sudo usermod -aG dialout $USER) and log in "
               "again.";
    case EOpenFailureKind::kNoUart:
        return "This machine has no serial port by that name; choose the programmer's port (COM "
               "Settings and korvel-update --list-ports show the ports of this machine).";
    case EOpenFailureKind::kNotSerial:
    case EOpenFailureKind::kConsole:
    case EOpenFailureKind::kControllingTerminal:
        return "Choose the programmer's port.";
    case EOpenFailureKind::kSessionTerminal:
        return "Choose the programmer's port, or end that session first (a login prompt on a "
               "serial port: stop its serial-getty service).";
    case EOpenFailureKind::kRefusedName:
        return "Give a name under /dev/ (ttyUSB0) or the device's full path.";
    // No advice fits these, so a caller joining this to other text must allow for an empty result.
    case EOpenFailureKind::kNone:
    case EOpenFailureKind::kOther:
        break;
    }
    return "";
}
