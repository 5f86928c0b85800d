// A whole update through a click on "U P D A T E", against the programmer model on a pty: the
// status texts and boxes in the procedure's order, the boxes answered here, the progress bar
// during the road, and the programmer's memories afterwards.
#include <QPushButton>
#include <QTest>
#include <algorithm>

#include <gtest/gtest.h>

#include "image/firmware_image.h"
#include "resources/resource_ids.h"
#include "shell/qt/press_progress.h"
#include "shell/qt/updater_dlg.h"
#include "shell_test_support.h"
#include "tests/support/fault_rule.h"
#include "tests/support/image_installed.h"
#include "tests/support/served_programmer.h"

namespace {

constexpr int kPressTimeoutMs = 60000;
constexpr char kQuestion[] = "Put PIC 18F252 in ZIP socket and remove ICSP jumper.";
constexpr char kCompletion[] = "Upgrade completed! Remove power and put PIC18F252 in DIL socket.";

struct SRoadCase {
    const char* name;
    ESimState state;
    unsigned firmwareVersion;
    QMessageBox::StandardButton answer;
    std::vector<QString> events;   // "status:..." and "box:..." in the order they showed
    bool upgraded;
    QString detail;   // how the detail line begins afterwards; empty: hidden
    std::vector<std::string> faults = {};
};

// Names the case in failure reports instead of dumping its bytes.
void PrintTo(const SRoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class FullUpdate : public testing::TestWithParam<SRoadCase> {};

TEST_P(FullUpdate, ClickRunsTheRoadWithTextsAndBoxesInOrder)
{
    const SRoadCase& c = GetParam();
    SSimConfig config;
    config.state = c.state;
    config.firmwareVersion = c.firmwareVersion;
    AddFaults(config, c.faults);
    CServedProgrammer programmer(config);
    const CProgrammerModel& model = programmer.model;

    // The port comes from the settings file, as a user would have it.
    CSettingsFolder folder(programmer.Port());
    SStartedWindow window(c.answer);
    CUpdaterDlg& dialog = window.dialog;
    ASSERT_TRUE(window.answerer.boxes.empty());
    std::vector<QString> events;
    bool progressShown = false;
    bool finished = false;
    bool refusedMeanwhile = true;
    SPressOutcome outcome;
    window.onModal = [&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            events.push_back("box:" + box->text());
            // A box is up, the press waits for it: the main window still takes nothing.
            QTest::mouseClick(dialog.GetDlgItem(kControlCancel), Qt::LeftButton);
            refusedMeanwhile = refusedMeanwhile && dialog.isVisible();
        }
    };
    QObject::connect(&dialog, &CUpdaterDlg::StatusTextShown,
                     [&](const QString& text) { events.push_back("status:" + text); });
    QObject::connect(dialog.Progress(), &CPressProgress::Shown, [&] { progressShown = true; });
    // One bar for the whole road: it never starts again, and the phase is in its text.
    std::vector<int> barValues;
    bool phaseNamed = true;
    QObject::connect(dialog.Progress(), &QProgressBar::valueChanged, [&](int value) {
        barValues.push_back(value);
        const QString text = dialog.Progress()->text();
        phaseNamed = phaseNamed && (text.contains("write") || text.contains("verify") ||
                                    text.contains("configuration"));
    });
    QObject::connect(&dialog, &CUpdaterDlg::PressFinished, [&](const SPressOutcome& result) {
        finished = true;
        outcome = result;
    });
    // The demonstration image says so while the window waits for a press, never during one.
    const bool demonstration = FirmwareBuildInfo().isDemonstration;
    bool demonstrationDuringPress = false;
    QObject::connect(&dialog, &CUpdaterDlg::StatusTextShown, [&] {
        demonstrationDuringPress =
            demonstrationDuringPress || dialog.DemonstrationBanner()->isVisible();
    });
    EXPECT_EQ(dialog.DemonstrationBanner()->isVisible(), demonstration);

    QTest::mouseClick(dialog.GetDlgItem(kControlUpdate), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, kPressTimeoutMs));
    programmer.host.Stop();

    EXPECT_EQ(events, c.events);
    EXPECT_EQ(outcome.upgraded, c.upgraded);
    EXPECT_TRUE(refusedMeanwhile);
    EXPECT_EQ(progressShown, c.upgraded || !c.faults.empty());
    // A completed road's bar stays at its end and says so; any other press leaves no bar.
    EXPECT_EQ(dialog.Progress()->isVisible(), c.upgraded);
    EXPECT_FALSE(demonstrationDuringPress);
    EXPECT_EQ(dialog.DemonstrationBanner()->isVisible(), demonstration);
    EXPECT_TRUE(std::is_sorted(barValues.begin(), barValues.end()));
    EXPECT_TRUE(phaseNamed);
    if (c.upgraded) {
        ASSERT_FALSE(barValues.empty());
        EXPECT_EQ(barValues.back(), dialog.Progress()->maximum());
        EXPECT_EQ(dialog.Progress()->text(), "update completed 100%");
    }
    EXPECT_EQ(dialog.StatusDetail()->isVisible(), !c.detail.isEmpty());
    EXPECT_EQ(dialog.StatusDetail()->text().left(c.detail.size()), c.detail);
    EXPECT_TRUE(model.violations.empty()) << model.violations.front();

    const std::uint8_t* image = FirmwareImage::image;   // descrambled by the window
    if (c.upgraded && c.state == ESimState::kFirmware && c.firmwareVersion > 120) {
        ExpectImageInstalled(model, image);
    }
    if (c.upgraded && c.firmwareVersion <= 120) {
        EXPECT_TRUE(
            std::equal(model.chip.programMemory.begin(), model.chip.programMemory.end(), image));
        EXPECT_TRUE(std::equal(model.chip.eeprom.begin(), model.chip.eeprom.end(),
                               image + kEepromAreaOffset));
        EXPECT_TRUE(model.chip.configured);
    }

    // The press is over: the window takes input again, and leaves without saving on Quit.
    QTest::mouseClick(dialog.GetDlgItem(kControlCancel), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Roads, FullUpdate,
    testing::Values(
        SRoadCase{"BootloaderRoad",
                  ESimState::kFirmware,
                  130,
                  QMessageBox::Yes,
                  {"status:Connecting....", "status:Upgrading.... please wait!",
                   "status:Upgrade completed!"},
                  true,
                  ""},
        SRoadCase{"SocketRoad",
                  ESimState::kFirmware,
                  120,
                  QMessageBox::Yes,
                  {"status:Connecting....", QString("box:") + kQuestion,
                   "status:Upgrading.... please wait!", "status:Current operation",
                   QString("box:") + kCompletion},
                  true,
                  kCompletion},
        SRoadCase{"SocketRoadDeclined",
                  ESimState::kFirmware,
                  120,
                  QMessageBox::No,
                  {"status:Connecting....", QString("box:") + kQuestion},
                  false,
                  "You answered No: nothing was started and nothing on the programmer changed."},
        SRoadCase{"UpdatesUsedUp",
                  ESimState::kExhausted,
                  130,
                  QMessageBox::Yes,
                  {"status:Connecting....",
                   "status:Device could not be updated any more! Max update num reached!"},
                  false,
                  "The programmer refuses further updates."},
        SRoadCase{"ReadBackDiffers",
                  ESimState::kFirmware,
                  130,
                  QMessageBox::Yes,
                  {"status:Connecting....", "status:Upgrading.... please wait!",
                   "box:Communication error 15b", "status:Communication error 15!"},
                  false,
                  "The check of the program memory failed. A program-memory block read back "
                  "differs from what was written, or did not come. Press again: a programmer left "
                  "in its bootloader goes straight to the transfer.",
                  {"corrupt@flash-verify:100"}},
        SRoadCase{"LineDroppedDuringTheWrite",
                  ESimState::kFirmware,
                  130,
                  QMessageBox::Yes,
                  {"status:Connecting....", "status:Upgrading.... please wait!",
                   "box:Communication error 14a", "status:Communication error 14!"},
                  false,
                  // The hang-up takes the pty away, as pulling the adapter would.
                  "The port was unplugged during the program-memory write. Plug it in again and "
                  "check its name in COM Settings (it can change), then press again: every road "
                  "starts from the beginning.",
                  {"hangup@flash-write:300"}}),
    [](const testing::TestParamInfo<SRoadCase>& info) { return info.param.name; });

}   // namespace
