// Windows destroyed in the middle of a press, as a test or a quitting program destroys them:
// while the press waits for a box's answer, and while a road runs. Two windows share the process
// and go in either order: nothing deadlocks, nothing crashes, no box or text of the abandoned
// press shows anywhere, the programmer is left between two exchanges, and the process's front
// end is the one it had before the windows.
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "image/firmware_image.h"
#include "settings/settings_file.h"
#include "shell/qt/press_progress.h"
#include "shell/qt/updater_dlg.h"
#include "shell_test_support.h"
#include "sim/pty_host.h"

namespace {

constexpr int kWaitMs = 20000;

enum class EMoment {
    kBoxOpen,      // the socket road's question is up and the press waits for its answer
    kRoadRunning,  // the bootloader road is under way, its bar showing
};

// A window pressing against its own programmer model, stopped at `moment`.
struct SPressingWindow {
    explicit SPressingWindow(EMoment moment)
        : moment(moment),
          model(Config(moment)),
          host(model, SPtyHostOptions{moment == EMoment::kRoadRunning, {}}),
          window(std::make_unique<CUpdaterDlg>(nullptr, std::make_shared<CTestPortLines>()))
    {
    }

    static SSimConfig Config(EMoment moment)
    {
        SSimConfig config;
        // 1.20 asks before the socket road; 1.30 takes the bootloader road unasked.
        config.firmwareVersion = moment == EMoment::kBoxOpen ? 120 : 130;
        config.responseKey = BootloaderResponseKey();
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
        if (box != nullptr && box->isVisible() && (owner == nullptr || box->parentWidget() == owner)) {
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
    EMoment first;    // the window built and pressed first
    EMoment second;
    bool firstGoesFirst;
};

void PrintTo(const SLifetimeCase& c, std::ostream* os) { *os << c.name; }

class PressLifetime : public testing::TestWithParam<SLifetimeCase> {};

TEST_P(PressLifetime, WindowsDestroyedMidPressInEitherOrderEndTheirPressesSilently)
{
    const SLifetimeCase& c = GetParam();
    CScratchFolder folder;
    folder.Write(kSettingsFileName, "COM_PORT=COM1");
    CEarlierFrontEnd earlier;
    CFrontEnd* const outside = InstallFrontEnd(&earlier);

    std::vector<std::unique_ptr<SPressingWindow>> pressing;
    pressing.push_back(std::make_unique<SPressingWindow>(c.first));
    pressing.push_back(std::make_unique<SPressingWindow>(c.second));
    for (const auto& each : pressing) {
        std::string error;
        ASSERT_TRUE(each->host.Start(&error)) << error;
        CUpdaterDlg& window = *each->window;
        window.InitDialog();
        window.show();
        window.m_portName = each->host.SlavePath();
        window.OnUpdate();
        ASSERT_TRUE(window.IsPressRunning());
    }
    for (const auto& each : pressing) {
        CUpdaterDlg* window = each->window.get();
        if (each->moment == EMoment::kBoxOpen) {
            // Each press's question is its own window's box.
            ASSERT_TRUE(QTest::qWaitFor([&] { return BoxesOf(window).size() == 1; }, kWaitMs));
            EXPECT_EQ(BoxesOf(window).front()->text(),
                      "Put PIC 18F252 in ZIP socket and remove ICSP jumper.");
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return window->Progress()->isVisible(); }, kWaitMs));
        }
        ASSERT_TRUE(window->IsPressRunning());
    }

    const std::size_t order[2] = {c.firstGoesFirst ? 0u : 1u, c.firstGoesFirst ? 1u : 0u};
    for (const std::size_t which : order) {
        pressing[which]->window.reset();
        // Whatever the gone press still had queued goes nowhere; the other keeps running.
        QTest::qWait(100);
    }
    // Long enough for any failure box of a stopped road to have shown.
    QTest::qWait(300);
    EXPECT_TRUE(BoxesOf(nullptr).empty());

    for (const auto& each : pressing) {
        each->host.Stop();
        EXPECT_TRUE(each->model.violations.empty()) << each->model.violations.front();
        if (each->moment == EMoment::kBoxOpen) {
            // The question went unanswered, as No: nothing was started on the socket.
            EXPECT_FALSE(each->model.chip.configured);
        }
    }
    EXPECT_EQ(earlier.calls, 0);
    EXPECT_EQ(InstallFrontEnd(outside), &earlier);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, PressLifetime,
    testing::Values(
        SLifetimeCase{"BoxThenRoadBoxGoesFirst", EMoment::kBoxOpen, EMoment::kRoadRunning, true},
        SLifetimeCase{"BoxThenRoadRoadGoesFirst", EMoment::kBoxOpen, EMoment::kRoadRunning, false},
        SLifetimeCase{"TwoBoxesFirstGoesFirst", EMoment::kBoxOpen, EMoment::kBoxOpen, true},
        SLifetimeCase{"TwoBoxesSecondGoesFirst", EMoment::kBoxOpen, EMoment::kBoxOpen, false},
        SLifetimeCase{"TwoRoadsSecondGoesFirst", EMoment::kRoadRunning, EMoment::kRoadRunning,
                      false}),
    [](const testing::TestParamInfo<SLifetimeCase>& info) { return info.param.name; });

}  // namespace
