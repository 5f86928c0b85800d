/*
 * Supplies window wording; DemonstrationNotice returns static text that callers must not free,
 * while SettingsNotKeptText builds a new string from its arguments.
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
