#include "services/open_failure_words.h"

#include "services/printable_text.h"

namespace {

// "bash (process 2211)", "process 2211" for a process that does not say its name.
std::string ProcessWords(int processId, const std::string& name)
{
    const std::string number = "process " + std::to_string(processId);
    return name.empty() ? number
                        : PrintableText(name) + " (" + number + ")";   // any process names itself
}

// The reason in our words where the OS's would puzzle a user ("Inappropriate ioctl for
// device") or say too little ("Resource temporarily unavailable").
std::string ReasonFor(const SOpenFailure& failure)
{
    switch (failure.kind) {
    case EOpenFailureKind::kBusy: {
        std::string reason = "the port is in use by another program";
        // A holderId of 0 means the holder is not known, and the bracket is left out. With 812 and
        // "ModemManager" the reason ends "(process 812 ModemManager)".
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
    case EOpenFailureKind::kSessionTerminal:
        // Without a process to name, the general phrase has to do: "it is the terminal of another
        // session".
        if (failure.holderId == 0)
            return "it is " + RefusalWords(failure.kind);
        return PrintableText(failure.device) + " is the terminal of " +
               ProcessWords(failure.holderId, failure.holderName);
    case EOpenFailureKind::kRefusedName:
        return "the name steps out of /dev/";
    // These kinds have no wording of their own here and fall through to the reason the failure
    // carries, or to "unknown error" when that is empty.
    case EOpenFailureKind::kNone:
    case EOpenFailureKind::kNotFound:
    case EOpenFailureKind::kPermission:
    case EOpenFailureKind::kOther:
        break;
    }
    return failure.reason.empty() ? std::string("unknown error") : failure.reason;
}

}   // namespace

// The phrases have no subject or full stop, so that they fit both "it is ..." in ReasonFor and
// "(refused: ...)" in PortEntryLabel. A new refusal kind needs its case here, or both would show
// an empty phrase.
std::string RefusalWords(EOpenFailureKind kind)
{
    switch (kind) {
    case EOpenFailureKind::kConsole:
        return "this machine's console";
    case EOpenFailureKind::kControllingTerminal:
        return "the terminal this program runs in";
    case EOpenFailureKind::kSessionTerminal:
        return "the terminal of another session";
    default:
        return "";
    }
}

std::string PortEntryLabel(const SPortEntry& entry)
{
    std::string label = PrintableText(entry.name);
    if (!entry.description.empty())
        label =
            PrintableText(entry.description) + " - " + PrintableText(ShortDeviceName(entry.device));
    if (entry.refusal != EOpenFailureKind::kNone)
        label += " (refused: " + RefusalWords(entry.refusal) + ")";
    return label;
}

std::string DescribeOpenFailure(const std::string& portName, const SOpenFailure& failure)
{
    std::string text = "Cannot open " + PrintableText(portName);
    // The device is added only where it says more than the name: "COM3 (/dev/ttyS2)", but
    // "/dev/ttyS2" just once when the user gave the path itself.
    if (!failure.device.empty() && failure.device != portName)
        text += " (" + PrintableText(failure.device) + ")";
    text += ": " + ReasonFor(failure) + ".";
    const std::string advice = OpenFailureAdvice(failure.kind);
    if (!advice.empty())
        text += " " + advice;
    return text;
}

std::string DescribeOtherOpeners(const std::string& device,
                                 const std::vector<SDeviceOpener>& openers)
{
    if (openers.empty())
        return {};
    if (openers.size() == 1 && openers.front().unseen)
        return ProcessWords(openers.front().processId, openers.front().name) +
               " runs, and udev marks " + PrintableText(device) +
               " as a modem it probes: it can take the programmer's replies. Tell it to ignore "
               "this adapter (a udev rule with ENV{ID_MM_DEVICE_IGNORE}=\"1\") or stop it.";
    std::string who;
    for (std::size_t i = 0; i < openers.size(); ++i) {
        if (i > 0)
            who += i + 1 == openers.size() ? " and " : ", ";
        who += ProcessWords(openers[i].processId, openers[i].name);
    }
    const bool one = openers.size() == 1;
    return who + (one ? " also has " : " also have ") + PrintableText(device) +
           (one ? " open: it can take the programmer's replies. Stop it or tell it to ignore this "
                  "adapter."
                : " open: they can take the programmer's replies. Stop them or tell them to ignore "
                  "this adapter.");
}
