#include "services/station_words.h"

#include "services/program_version.h"

std::string StationWindowTitle()
{
    return std::string(kWindowTitle) + " - Station";
}

std::string StationProgressText(const std::string& phase, int percent, const std::string& left)
{
    if (percent < 0) {
        return "";
    }
    std::string text = phase.empty() ? std::string() : phase + " ";
    text += std::to_string(percent) + "%";
    if (!left.empty()) {
        text += ", " + left;
    }
    return text;
}
