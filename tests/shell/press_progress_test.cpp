// The press's progress bar: one bar for the whole road, shown during a road, hidden after.
#include <QTest>

#include <gtest/gtest.h>

#include "shell/qt/press_progress.h"

namespace {

// The bar in a window that is showing, as it is in the main window's Status group.
class PressProgress : public testing::Test {
protected:
    PressProgress() { window.show(); }

    QWidget window;
    CPressProgress bar{&window};
};

TEST_F(PressProgress, OneBarForTheWholeRoadShownUntilThePressEnds)
{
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

    bar.Start();
    EXPECT_TRUE(bar.isHidden()) << "a new press hides the last one's bar";
    bar.Report({EPhase::kFlashWrite, 0, 504});
    EXPECT_EQ(bar.value(), 0) << "the next press starts from the beginning";
}

// A completed road's bar ends at 100 % and says so until the next press, whatever the last
// report was; a press that did not complete leaves no bar behind.
TEST_F(PressProgress, ACompletedRoadStaysAtItsEnd)
{
    bar.Report({EPhase::kEepromVerify, 3, 4});
    ASSERT_LT(bar.value(), bar.maximum());
    bar.Finish(true);
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.value(), bar.maximum());
    EXPECT_EQ(bar.text(), "update completed 100%");

    bar.Start();
    bar.Report({EPhase::kFlashWrite, 100, 504});
    bar.Finish(false);
    EXPECT_TRUE(bar.isHidden());
}

}   // namespace
