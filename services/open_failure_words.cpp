#include "services/open_failure_words.h"

#include "services/printable_text.h"

namespace {

// The reason in our words where the OS's would puzzle a user ("Inappropriate ioctl for
// device") or say too little ("Resource temporarily unavailable").
std::string ReasonFor(const SOpenFailure& failure)
{
    switch (failure.kind) {
    case EOpenFailureKind::kBusy: {
        std::string reason = "the port is in use by another program";
        if (failure.holderId != 0) {
            reason += " (process " + std::to_string(failure.holderId);
            if (!failure.holderName.empty())
                reason += " " + PrintableText(failure.holderName);   // any process names itself
            reason += ")";
        }
        return reason;
    }
    case EOpenFailureKind::kNotSerial:
        return "that is not a serial port";
    case EOpenFailureKind::kNoUart:
        return "there is no UART behind the name";
    case EOpenFailureKind::kConsole:
    case EOpenFailureKind::kControllingTerminal:
        return "it is " + RefusalWords(failure.kind);
    case EOpenFailureKind::kRefusedName:
        return "the name steps out of /dev/";
    case EOpenFailureKind::kNone:
    case EOpenFailureKind::kNotFound:
    case EOpenFailureKind::kPermission:
    case EOpenFailureKind::kOther:
        break;
    }
    return failure.reason.empty() ? std::string("unknown error") : failure.reason;
}

} // namespace

std::string RefusalWords(EOpenFailureKind kind)
{
    switch (kind) {
    case EOpenFailureKind::kConsole:
        return "this machine's console";
    case EOpenFailureKind::kControllingTerminal:
        return "the terminal this program runs in";
    default:
        return "";
    }
}

std::string PortEntryLabel(const SPortEntry& entry)
{
    std::string label = PrintableText(entry.name);
    if (!entry.description.empty())
        label = PrintableText(entry.description) + " - " + PrintableText(ShortDeviceName(entry.device));
    if (entry.refusal != EOpenFailureKind::kNone)
        label += " (refused: " + RefusalWords(entry.refusal) + ")";
    return label;
}

std::string DescribeOpenFailure(const std::string& portName, const SOpenFailure& failure)
{
    std::string text = "Cannot open " + PrintableText(portName);
    if (!failure.device.empty() && failure.device != portName)
        text += " (" + PrintableText(failure.device) + ")";
    text += ": " + ReasonFor(failure) + ".";
    const std::string advice = OpenFailureAdvice(failure.kind);
    if (!advice.empty())
        text += " " + advice;
    return text;
}
