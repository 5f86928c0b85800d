#include "services/window_texts.h"

std::string SettingsNotKeptText(const std::string& errorText, const std::string& portName,
                                const std::string& path)
{
    return errorText + "\n\nThe port " + portName + " was not kept: it would have been saved in " +
           path + ".";
}
