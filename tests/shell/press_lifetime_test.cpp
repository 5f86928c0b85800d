// Windows destroyed in the middle of a press, as a test or a quitting program destroys them:
// while the press waits for a box's answer, and while a road runs. Two windows share the process:
// the second one's press is refused while the first runs (one press at a time in a process, the
// roads' state being process-wide), and the two go in either order: nothing deadlocks, nothing
// crashes, no box or text of the abandoned press shows anywhere, the programmer is left between
// two exchanges, and the process's front end is the one it had before the windows.
#include <QMessageBox>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

#include "image/firmware_image.h"
#include "services/press_record.h"
#include "shell/qt/press_progress.h"
#include "shell/qt/updater_dlg.h"
#include "shell_test_support.h"
#include "sim/pty_host.h"

namespace {

constexpr int kWaitMs = 20000;

enum class EMoment {
    kBoxOpen,       // the socket road's question is up and the press waits for its answer
    kRoadRunning,   // the bootloader road is under way, its bar showing
};

// A window pressing against its own programmer model, stopped at `moment`.
struct SPressingWindow {
    explicit SPressingWindow(EMoment moment)
        : moment(moment), model(Config(moment)),
          host(model, SPtyHostOptions{moment == EMoment::kRoadRunning, {}}),
          window(std::make_unique<CUpdaterDlg>(nullptr, std::make_shared<CTestPortSignals>()))
    {}

    static SSimConfig Config(EMoment moment)
    {
        SSimConfig config;
        // 1.20 asks before the socket road; 1.30 takes the bootloader road unasked.
        config.firmwareVersion = moment == EMoment::kBoxOpen ? 120 : 130;
        return config;
    }

    EMoment moment;
    CProgrammerModel model;
    CPtyHost host;
    std::unique_ptr<CUpdaterDlg> window;
};

// The visible boxes that belong to `owner`.
std::vector<QMessageBox*> BoxesOf(const QWidget* owner)
{
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box != nullptr && box->isVisible() &&
            (owner == nullptr || box->parentWidget() == owner)) {
            boxes.push_back(box);
        }
    }
    return boxes;
}

// Stands in for the front end the process had before any window, and notes what reaches it.
class CEarlierFrontEnd final : public CFrontEnd {
public:
    int MessageBox(const std::string&, unsigned) override
    {
        ++calls;
        return kAnswerNo;
    }
    void Sleep(unsigned) override { ++calls; }
    int calls = 0;
};

struct SLifetimeCase {
    const char* name;
    EMoment moment;           // where the first window's press stands when the windows go
    bool pressingGoesFirst;   // the pressing window is destroyed before the refused one
};

void PrintTo(const SLifetimeCase& c, std::ostream* os)
{
    *os << c.name;
}

class PressLifetime : public testing::TestWithParam<SLifetimeCase> {};

TEST_P(PressLifetime, ASecondPressIsRefusedAndWindowsGoMidPressInEitherOrderSilently)
{
    const SLifetimeCase& c = GetParam();
    CSettingsFolder folder("COM1");
    CEarlierFrontEnd earlier;
    CFrontEnd* const outside = InstallFrontEnd(&earlier);

    SPressingWindow pressing(c.moment);
    SPressingWindow refused(c.moment);
    for (SPressingWindow* each : {&pressing, &refused}) {
        std::string error;
        ASSERT_TRUE(each->host.Start(&error)) << error;
        each->window->InitDialog();
        each->window->show();
        each->window->m_portName = each->host.SlavePath();
    }
    CUpdaterDlg* window = pressing.window.get();
    window->OnUpdate();
    ASSERT_TRUE(window->IsPressRunning());
    if (c.moment == EMoment::kBoxOpen) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return BoxesOf(window).size() == 1; }, kWaitMs));
        EXPECT_EQ(BoxesOf(window).front()->text(),
                  "Put PIC 18F252 in ZIP socket and remove ICSP jumper.");
    } else {
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->Progress()->isVisible(); }, kWaitMs));
    }

    // The second window's press ends at once, says why, and its programmer hears nothing.
    CUpdaterDlg* other = refused.window.get();
    other->OnUpdate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !other->IsPressRunning(); }, kWaitMs));
    EXPECT_EQ(other->StatusDetail()->text().toStdString(), kAnotherPressRunning);
    EXPECT_TRUE(BoxesOf(other).empty());
    EXPECT_TRUE(refused.model.exchangeCounts.empty());
    ASSERT_TRUE(window->IsPressRunning());

    SPressingWindow* order[2] = {&pressing, &refused};
    if (!c.pressingGoesFirst)
        std::swap(order[0], order[1]);
    for (SPressingWindow* each : order) {
        each->window.reset();
        // A fixed time on purpose, nothing being awaited: whatever the gone press still had
        // queued would arrive now, with the other window still up, and must go nowhere.
        QTest::qWait(100);
    }
    // A fixed time on purpose: long enough for a failure box of a stopped road, which must not
    // come, to have shown.
    QTest::qWait(300);
    EXPECT_TRUE(BoxesOf(nullptr).empty());

    for (SPressingWindow* each : {&pressing, &refused}) {
        each->host.Stop();
        EXPECT_TRUE(each->model.violations.empty()) << each->model.violations.front();
    }
    if (c.moment == EMoment::kBoxOpen) {
        // The question went unanswered, as No: nothing was started on the socket.
        EXPECT_FALSE(pressing.model.chip.configured);
    }
    EXPECT_EQ(earlier.calls, 0);
    EXPECT_EQ(InstallFrontEnd(outside), &earlier);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, PressLifetime,
    testing::Values(SLifetimeCase{"BoxOpenPressingGoesFirst", EMoment::kBoxOpen, true},
                    SLifetimeCase{"BoxOpenRefusedGoesFirst", EMoment::kBoxOpen, false},
                    SLifetimeCase{"RoadRunningPressingGoesFirst", EMoment::kRoadRunning, true},
                    SLifetimeCase{"RoadRunningRefusedGoesFirst", EMoment::kRoadRunning, false}),
    [](const testing::TestParamInfo<SLifetimeCase>& info) { return info.param.name; });

}   // namespace
