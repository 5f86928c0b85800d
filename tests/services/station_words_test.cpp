// The words a station row ends with, and the time it took, as both station windows show them.
#include <gtest/gtest.h>

#include "services/station_words.h"

namespace {

// One row holds the three arguments of StationResultText and the exact line expected back. An
// empty resultText or letteredBox means that part is absent, and its punctuation has to go with
// it.
struct SResultCase {
    const char* result;
    const char* resultText;
    const char* letteredBox;
    const char* shown;
};

class StationResultWords : public testing::TestWithParam<SResultCase> {};

TEST_P(StationResultWords, NameTheResultThenItsTextAndTheBoxWhereTheRoadBroke)
{
    const SResultCase& c = GetParam();
    // The box is added in parentheses only where the text does not hold it yet: "Communication
    // error 15!" gains "(Communication error 15b)", while a text already ending so stays as it is.
    // With both parts empty the word stands alone, without a colon.
    EXPECT_EQ(StationResultText(c.result, c.resultText, c.letteredBox), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Station, StationResultWords,
    testing::Values(SResultCase{"completed", "Upgrade completed!", "",
                                "Completed: Upgrade completed!"},
                    SResultCase{"failed", "Communication error 15!", "Communication error 15b",
                                "Failed: Communication error 15! (Communication error 15b)"},
                    // A text that names the box already says it once.
                    SResultCase{"failed", "Communication error 5a", "Communication error 5a",
                                "Failed: Communication error 5a"},
                    SResultCase{"failed", "Communication error 15! (Communication error 15b)",
                                "Communication error 15b",
                                "Failed: Communication error 15! (Communication error 15b)"},
                    SResultCase{"stopped", "", "", "Stopped"}));

TEST(StationWords, ElapsedTimeInMinutesAndHoursAndProgressAsTheMainWindowsBar)
{
    using std::chrono::seconds;
    EXPECT_EQ(StationElapsedText(seconds(39)), "0:39");
    EXPECT_EQ(StationElapsedText(seconds(725)), "12:05");
    // 3729 s is 3600 + 2 * 60 + 9. Once hours lead, the minutes are padded to two digits; below an
    // hour they are not, as "0:39" shows.
    EXPECT_EQ(StationElapsedText(seconds(3729)), "1:02:09");
    EXPECT_EQ(StationProgressText("program memory write", 37, "0:42 left"),
              "program memory write 37%, 0:42 left");
    EXPECT_EQ(StationProgressText("program memory write", 3, ""), "program memory write 3%");
    // Without a phase name nothing is shown, so the -1 does not reach the row as a percentage.
    EXPECT_EQ(StationProgressText("", -1, ""), "");
}

}   // namespace
