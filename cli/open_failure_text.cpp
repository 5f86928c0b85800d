/*
 * Turns a failed open into one line for the user: the name asked for, the cause and any advice.
 * The failure's code is classified first, and that class picks both the wording of the cause and
 * the advice that follows it.
 */
#include "cli/open_failure_text.h"

#include "cli/terminal.h"
#include "serial/port_list.h"

std::string DescribeOpenFailure(const std::string& portName, const SOpenFailure& failure)
{
    const EOpenProblem problem = ClassifyOpenFailure(failure.code);
    std::string text = "Cannot open " + portName;
    if (!failure.device.empty() && failure.device != portName)
        text += " (" + failure.device + ")";

    // The OS's words, except where they would puzzle a user ("Inappropriate ioctl for device").
    std::string reason = failure.reason.empty() ? std::string("unknown error") : failure.reason;
    if (problem == EOpenProblem::kBusy) {
        reason = "the port is in use by another program";
        // Looked up by the device rather than the name the user gave; when no holder is found, the
        // sentence stands without its parenthesis.
        const auto holders = ProcessesHolding(failure.device);
        if (!holders.empty()) {
            reason += " (process";
            for (const auto& holder : holders)
                reason += " " + holder;
            reason += ")";
        }
    } else if (problem == EOpenProblem::kNotSerial) {
        reason = "that is not a serial port (not a terminal device)";
    }
    text += ": " + reason + ".";
    const std::string advice = AdviceFor(problem);
    if (!advice.empty())
        text += " " + advice;
    return text;
}
