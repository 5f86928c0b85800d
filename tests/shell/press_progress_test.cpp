// The press's progress bar: time left from the pace so far, shown during a road, hidden after.
#include <QTest>
#include <gtest/gtest.h>

#include "shell/press_progress.h"

namespace {

TEST(PressProgress, TimeLeftFollowsThePaceSoFar)
{
    const struct {
        qint64 elapsedMs;
        int done;
        int total;
        QString text;
    } cases[] = {
        {5000, 0, 256, ""},            // nothing done yet: no pace to go by
        {500, 10, 256, ""},            // too early to tell
        {2000, 10, 20, "0:02 left"},
        {10000, 64, 512, "1:10 left"},
        {30000, 1, 61, "30:00 left"},
        {1500, 3, 4, "0:01 left"},     // part of a second rounds up
        {9000, 256, 256, ""},          // done
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CPressProgress::TimeLeftText(c.elapsedMs, c.done, c.total), c.text)
            << c.elapsedMs << " ms, " << c.done << " of " << c.total;
    }
}

TEST(PressProgress, ShowsOnTheFirstReportAndHidesWhenThePressEnds)
{
    QWidget window;
    CPressProgress bar(&window);
    window.show();
    int shown = 0;
    QObject::connect(&bar, &CPressProgress::Shown, [&] { ++shown; });
    EXPECT_TRUE(bar.isHidden());

    bar.Report({EPhase::kFlashWrite, 0, 256});
    bar.Report({EPhase::kFlashWrite, 128, 256});
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(bar.value(), 128);
    EXPECT_EQ(bar.maximum(), 256);
    EXPECT_TRUE(bar.text().startsWith("program memory write 50%")) << bar.text().toStdString();

    bar.Report({EPhase::kEepromVerify, 2, 4});
    EXPECT_TRUE(bar.text().startsWith("EEPROM verify 50%")) << bar.text().toStdString();

    bar.Finish();
    EXPECT_TRUE(bar.isHidden());
}

}  // namespace
