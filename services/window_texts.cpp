/*
 * Composes the longer window and help texts, taking the demonstration notice from the build's
 * firmware information.
 */
#include "services/window_texts.h"

#include "image/firmware_image.h"

const char* DemonstrationNotice()
{
    return FirmwareBuildInfo().isDemonstration ? kDemonstrationImageText : "";
}

std::string SettingsNotKeptText(const std::string& errorText, const std::string& portName,
                                const std::string& path)
{
    return errorText + "\n\nThe port " + portName + " was not kept: it would have been saved in " +
           path + ".";
}

std::string HelpWithDemonstrationNotice(const std::string& help)
{
    const std::string notice = DemonstrationNotice();
    const std::size_t usageEnd = help.find("\n\n");
    // Starts past the first blank line, so this finds the one that ends the second paragraph.
    const std::size_t aboutEnd =
        usageEnd == std::string::npos ? std::string::npos : help.find("\n\n", usageEnd + 2);
    if (notice.empty() || aboutEnd == std::string::npos)
        return help;
    // A paragraph of its own, broken where its sentence turns, as the help keeps to 80 columns.
    std::string lines = notice;
    // The notice must contain ": ", or replace would throw on npos.
    lines.replace(lines.find(": "), 2, ":\n");
    // The tail keeps the second newline of the pair, which with the added one leaves a blank line
    // after the notice.
    return help.substr(0, aboutEnd + 2) + lines + "\n" + help.substr(aboutEnd + 1);
}
