// The press's progress bar: one bar for the whole road, shown during a road, hidden after.
#include <QTest>
#include <gtest/gtest.h>

#include "shell/qt/press_progress.h"

namespace {

TEST(PressProgress, OneBarForTheWholeRoadShownUntilThePressEnds)
{
    QWidget window;
    CPressProgress bar(&window);
    window.show();
    int shown = 0;
    QObject::connect(&bar, &CPressProgress::Shown, [&] { ++shown; });
    EXPECT_TRUE(bar.isHidden());

    bar.Report({EPhase::kFlashWrite, 0, 504});
    bar.Report({EPhase::kFlashWrite, 252, 504});
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(bar.text().startsWith("program memory write 24%")) << bar.text().toStdString();

    // A new phase carries on from where the road is: the bar does not start again.
    const int written = bar.value();
    bar.Report({EPhase::kFlashVerify, 0, 504});
    EXPECT_GE(bar.value(), written);
    bar.Report({EPhase::kEepromVerify, 4, 4});
    EXPECT_EQ(bar.value(), bar.maximum());
    EXPECT_TRUE(bar.text().startsWith("EEPROM verify 100%")) << bar.text().toStdString();

    bar.Finish();
    EXPECT_TRUE(bar.isHidden());
    bar.Report({EPhase::kFlashWrite, 0, 504});
    EXPECT_EQ(bar.value(), 0) << "the next press starts from the beginning";
}

}  // namespace
