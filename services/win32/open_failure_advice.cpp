/*
 * Turns the kind of a failed port open into one line of advice in Windows terms, judging by the
 * kind alone.
 */
#include "services/open_failure_words.h"

std::string OpenFailureAdvice(EOpenFailureKind kind)
{
    switch (kind) {
    case EOpenFailureKind::kNotFound:
        return "Check the cable and the port name (the Device Manager shows the COM number); COM "
               "Settings and korvel-update --list-ports show the ports Windows knows.";
    case EOpenFailureKind::kBusy:
        return "Close the program that uses it (a terminal, another updater) and press again.";
    case EOpenFailureKind::kPermission:
        return "Ask the machine's administrator for access to the port.";
    // These kinds share one answer, since the remedy for each is to pick another port.
    case EOpenFailureKind::kNotSerial:
    case EOpenFailureKind::kNoUart:
    case EOpenFailureKind::kConsole:
    case EOpenFailureKind::kControllingTerminal:
        return "Choose the programmer's port.";
    case EOpenFailureKind::kRefusedName:
        return "Give a port name such as COM3.";
    case EOpenFailureKind::kNone:
    case EOpenFailureKind::kOther:
        break;
    }
    // Reached by any kind without advice of its own, so an empty string means there is nothing to
    // add.
    return "";
}
