/*
 * Builds a station row's texts from plain values and keeps no state between calls. Progress is put
 * into an SRoadBar and worded by its Text(), so the row and the bar share one wording.
 */
#include "services/station_words.h"

#include <cstdio>

#include "services/program_version.h"
#include "services/road_progress.h"

const char* StationRoadText(ERoad road, bool check)
{
    return check && road == ERoad::kNone ? "check" : RoadName(road);
}

std::string StationProgressText(const std::string& phase, int percent, const std::string& left)
{
    if (percent < 0)
        return "";
    SRoadBar bar;
    // Text() divides by the same factor, so 37 becomes 370 here and prints as 37%.
    bar.permille = percent * kPermillePerPercent;
    bar.phaseName = phase.c_str();
    bar.timeLeft = left;
    return bar.Text();
}

std::string StationResultText(const std::string& result, const std::string& resultText,
                              const std::string& letteredBox)
{
    std::string text = result;
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    if (!resultText.empty())
        text += ": " + resultText;
    // "Communication error 15!" does not contain "Communication error 15b", so that box is
    // appended in brackets.
    if (!letteredBox.empty() && resultText.find(letteredBox) == std::string::npos)
        text += " (" + letteredBox + ")";
    return text;
}

std::string StationElapsedText(std::chrono::steady_clock::duration elapsed)
{
    // The cast drops the fraction: 39.9 seconds shows as 0:39.
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    char text[32];
    // 3729 seconds gives 1:02:09: one hour, 62 % 60 = 2 minutes, 9 seconds.
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

std::string StationControlName(const char* action, const std::string& rowLabel)
{
    return std::string(action) + " " + rowLabel;
}

std::string StationWindowTitle()
{
    return std::string(kWindowTitle) + " - Station";
}
