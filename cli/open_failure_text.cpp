#include "cli/open_failure_text.h"

#include <cerrno>

#include "serial/port_list.h"

std::string DescribeOpenFailure(const std::string& portName, const SOpenFailure& failure)
{
    std::string text = "Cannot open " + portName;
    if (!failure.device.empty() && failure.device != portName)
        text += " (" + failure.device + ")";
    const bool busy = failure.code == EBUSY || failure.code == EWOULDBLOCK;
    // The OS's words, except where they would puzzle a user ("Inappropriate ioctl for device").
    std::string reason = failure.reason.empty() ? std::string("unknown error") : failure.reason;
    if (busy)
        reason = "the port is in use by another program";
    else if (failure.code == ENOTTY)
        reason = "that is not a serial port (not a terminal device)";
    text += ": " + reason;
    switch (failure.code) {
    case EACCES:
    case EPERM:
        text += ". Add your user to the dialout group (sudo usermod -aG dialout $USER) and log in "
                "again.";
        break;
    case EBUSY:
    case EWOULDBLOCK: {
        const auto holders = ProcessesHolding(failure.device);
        if (!holders.empty()) {
            text += " (process";
            for (const auto& holder : holders)
                text += " " + holder;
            text += ")";
        }
        text += "; close it and try again.";
        break;
    }
    case ENOENT:
    case ENODEV:
    case ENXIO:
        text += ". Check the cable and the port name; korvel-update --list-ports shows the ports "
                "of this machine.";
        break;
    default:
        text += ".";
        break;
    }
    return text;
}
