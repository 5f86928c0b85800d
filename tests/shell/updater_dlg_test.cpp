// The main window: start-up, the About box, the port choice, leaving with and without saving,
// and a press of "U P D A T E" that keeps the window alive but closed to input.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "image/crc32.h"
#include "image/firmware_image.h"
#include "resources/resource_ids.h"
#include "settings/settings_file.h"
#include "shell/qt/about_dlg.h"
#include "shell/qt/port_settings_dlg.h"
#include "shell/qt/press_progress.h"
#include "shell/qt/updater_dlg.h"
#include "shell_test_support.h"
#include "tests/support/device_holder.h"
#include "tests/support/pty_pair.h"
#include "tests/support/scratch_folder.h"

namespace {

constexpr int kPressTimeoutMs = 20000;
constexpr char kDemonstrationText[] = "This build carries a demonstration image, not KORVEL "
                                      "firmware: do not use it on a real programmer.";

QLabel* StatusLine(CUpdaterDlg& dialog)
{
    return qobject_cast<QLabel*>(dialog.GetDlgItem(kControlStatusLine));
}

// The window as a user has it between presses: started from a settings file that names a
// port, so without a box.
class IdleWindow : public testing::Test {
protected:
    CSettingsFolder folder{"COM1"};
    SStartedWindow window;
};

TEST(UpdaterDlg, StartsWithTheDefaultBoxBeforeTheWindowWhenThereIsNoSettingsFile)
{
    CWorkingFolder folder;
    SStartedWindow window;
    ASSERT_EQ(window.answerer.boxes.size(), 1u);
    const SShownBox& box = window.answerer.boxes[0];
    EXPECT_EQ(box.title, "Settings file not found, or corrupted");
    EXPECT_EQ(box.text, "Defaulting to COM1 19200 8N1...");
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    EXPECT_EQ(window.visibleAtBox, std::vector<bool>{false});
    EXPECT_EQ(window.dialog.m_portName, "COM1");
    EXPECT_EQ(window.dialog.windowTitle(), "KORVEL Upgrade 1.30");
    EXPECT_FALSE(window.dialog.windowIcon().isNull());
    EXPECT_EQ(window.dialog.focusWidget(), window.dialog.GetDlgItem(kControlOk));
    // Loading does not create the file; only OK does.
    EXPECT_EQ(folder.Read(kSettingsFileName), "<missing>");
}

TEST(UpdaterDlg, StartsSilentlyWithTheStoredPortAndDescramblesOnce)
{
    CSettingsFolder folder("COM5");
    SStartedWindow first;
    SStartedWindow second;
    EXPECT_TRUE(first.answerer.boxes.empty());
    EXPECT_EQ(first.dialog.m_portName, "COM5");
    // However many windows start, the image is turned into its usable form exactly once.
    EXPECT_EQ(Crc32(FirmwareImage::image, kImageSize), FirmwareBuildInfo().imageCrc32);
}

TEST_F(IdleWindow, AboutComesFromTheContextMenuAndWindowCommandsSixteenToThirtyOne)
{
    QStringList aboutTexts;
    int aboutBoxes = 0;
    window.onModal = [&](QWidget* modal) {
        if (auto* menu = qobject_cast<QMenu*>(modal)) {
            ASSERT_EQ(menu->actions().size(), 1);
            EXPECT_EQ(menu->actions()[0]->text(), "&About Downloader...");
            menu->setActiveAction(menu->actions()[0]);
            QTest::keyClick(menu, Qt::Key_Return);
        } else if (auto* about = qobject_cast<CAboutDlg*>(modal)) {
            ++aboutBoxes;
            aboutTexts << about->windowTitle();
            for (const QLabel* label : about->findChildren<QLabel*>()) {
                aboutTexts << label->text();
            }
        }
    };

    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 60),
                            window.dialog.mapToGlobal(QPoint(20, 60)));
    QApplication::sendEvent(&window.dialog, &click);
    EXPECT_EQ(aboutBoxes, 1);
    EXPECT_TRUE(aboutTexts.contains("About Firmware Updater"));
    EXPECT_TRUE(aboutTexts.contains("Downloader Version 1.0"));
    EXPECT_EQ(aboutTexts.contains(kDemonstrationText), FirmwareBuildInfo().isDemonstration);

    aboutBoxes = 0;
    for (unsigned command = 16; command <= 31; ++command) {
        window.dialog.OnSysCommand(command);
    }
    EXPECT_EQ(aboutBoxes, 16);
    for (unsigned command : {0u, 32u, 0xF060u, 0xF010u}) {
        window.dialog.OnSysCommand(command);
    }
    EXPECT_EQ(aboutBoxes, 16);
}

// What a screen reader is told of each control that shows no text of its own: the picture in
// the Status group, the progress bar (shown during a press, named all the same) and the About
// box's icon each have a name of their own.
TEST_F(IdleWindow, EveryPictureAndTheProgressBarHaveANameForScreenReaders)
{
    const auto nameOf = [](QWidget* widget) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        return face == nullptr ? QString() : face->text(QAccessible::Name);
    };
    std::vector<QWidget*> unnamed;
    const auto look = [&](QWidget& window) {
        for (QWidget* child : window.findChildren<QWidget*>()) {
            auto* label = qobject_cast<QLabel*>(child);
            const bool picture = label != nullptr && !label->pixmap().isNull();
            if ((picture || qobject_cast<QProgressBar*>(child) != nullptr ||
                 qobject_cast<QAbstractButton*>(child) != nullptr) &&
                nameOf(child).isEmpty())
                unnamed.push_back(child);
        }
    };
    look(window.dialog);
    EXPECT_EQ(nameOf(window.dialog.Progress()), "Update progress");
    QStringList pictures;
    for (QLabel* label : window.dialog.findChildren<QLabel*>())
        if (!label->pixmap().isNull())
            pictures << nameOf(label);
    EXPECT_EQ(pictures, QStringList{"Serial plug"});
    CAboutDlg about(&window.dialog);
    look(about);
    EXPECT_TRUE(unnamed.empty()) << unnamed.front()->metaObject()->className();
}

// A build that carries the demonstration image says so between the Status group and the button
// from the first paint; the button's name for screen readers is the word, not its letters.
TEST_F(IdleWindow, SaysItCarriesTheDemonstrationImageAboveTheUpdateButton)
{
    QWidget* update = window.dialog.GetDlgItem(kControlUpdate);
    EXPECT_EQ(update->accessibleName(), "Update");
    EXPECT_EQ(Button(window.dialog, kControlUpdate)->text(), "U P D A T E");

    const QLabel* line = window.dialog.DemonstrationBanner();
    if (!FirmwareBuildInfo().isDemonstration) {
        EXPECT_TRUE(line->isHidden());
        return;
    }
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), kDemonstrationText);
    const QWidget* group = window.dialog.findChild<QGroupBox*>();
    EXPECT_GT(line->y(), group->geometry().bottom());
    EXPECT_GE(line->height(), line->heightForWidth(line->width())) << "nothing of it is cut";
    EXPECT_LT(line->geometry().bottom(), update->y());
    EXPECT_LE(update->geometry().bottom(), window.dialog.height());
}

TEST_F(IdleWindow, HelpKeyShowsTheHelpText)
{
    ASSERT_TRUE(window.active);
    QTest::keyClick(window.dialog.GetDlgItem(kControlOk), Qt::Key_F1);
    ASSERT_EQ(window.answerer.boxes.size(), 1u);
    EXPECT_TRUE(window.answerer.boxes[0].text.contains("COM Settings"));
    // The file it names is the one it really keeps: here, in the folder it started in.
    EXPECT_TRUE(window.answerer.boxes[0].text.contains(
        QString::fromStdString(folder.File(kSettingsFileName))))
        << window.answerer.boxes[0].text.toStdString();
    EXPECT_TRUE(window.dialog.isVisible());
}

// In the port dialog: one step down from the current entry, then OK.
void ChooseNextPort(QWidget* modal)
{
    if (auto* ports = qobject_cast<CPortSettingsDlg*>(modal)) {
        QTest::keyClick(ports->GetDlgItem(kControlPortList), Qt::Key_Down);
        QTest::mouseClick(ports->GetDlgItem(kControlOk), Qt::LeftButton);
    }
}

TEST(UpdaterDlg, OnlyOkSavesThePortAndItAlwaysRewritesTheFile)
{
    const std::string stored = "COM_PORT = COM5\r\n";
    const struct {
        const char* leave;
        bool changePort;
        std::string after;
    } cases[] = {
        {"Quit", true, stored},        {"Escape", true, stored},       {"Close", true, stored},
        {"OK", true, "COM_PORT=COM6"}, {"OK", false, "COM_PORT=COM5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.leave) + (c.changePort ? " after a change" : ""));
        CWorkingFolder folder;
        folder.Write(kSettingsFileName, stored);
        SStartedWindow window;
        window.onModal = ChooseNextPort;
        if (c.changePort) {
            QTest::mouseClick(Button(window.dialog, kControlComSettings), Qt::LeftButton);
            EXPECT_EQ(window.dialog.m_portName, "COM6");
        }
        const std::string leave = c.leave;
        if (leave == "Quit") {
            QTest::mouseClick(Button(window.dialog, kControlCancel), Qt::LeftButton);
        } else if (leave == "Escape") {
            QTest::keyClick(&window.dialog, Qt::Key_Escape);
        } else if (leave == "Close") {
            EXPECT_TRUE(window.dialog.close());
        } else {
            QTest::mouseClick(Button(window.dialog, kControlOk), Qt::LeftButton);
        }
        EXPECT_FALSE(window.dialog.isVisible());
        EXPECT_EQ(window.dialog.result(), leave == "OK" ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(folder.Read(kSettingsFileName), c.after);
    }
}

TEST(UpdaterDlg, PortDialogStartsFromTheLastChoiceAndCancelKeepsIt)
{
    CSettingsFolder folder("COM12");
    SStartedWindow window;
    QStringList startedWith;
    window.onModal = [&](QWidget* modal) {
        if (auto* ports = qobject_cast<CPortSettingsDlg*>(modal)) {
            startedWith
                << qobject_cast<QComboBox*>(ports->GetDlgItem(kControlPortList))->currentText();
            QTest::mouseClick(ports->GetDlgItem(kControlOk), Qt::LeftButton);
        }
    };
    // COM12 is not in the list: it is shown as an entry of its own, and OK keeps it.
    QTest::mouseClick(Button(window.dialog, kControlComSettings), Qt::LeftButton);
    EXPECT_EQ(window.dialog.m_portName, "COM12");

    window.onModal = [&](QWidget* modal) {
        if (auto* ports = qobject_cast<CPortSettingsDlg*>(modal)) {
            QTest::keyClick(ports->GetDlgItem(kControlPortList), Qt::Key_Home);
            QTest::mouseClick(ports->GetDlgItem(kControlOk), Qt::LeftButton);
        }
    };
    QTest::mouseClick(Button(window.dialog, kControlComSettings), Qt::LeftButton);
    EXPECT_EQ(window.dialog.m_portName, "COM1");

    window.onModal = [&](QWidget* modal) {
        if (auto* ports = qobject_cast<CPortSettingsDlg*>(modal)) {
            startedWith
                << qobject_cast<QComboBox*>(ports->GetDlgItem(kControlPortList))->currentText();
            QTest::keyClick(ports->GetDlgItem(kControlPortList), Qt::Key_Down);
            QTest::mouseClick(ports->GetDlgItem(kControlCancel), Qt::LeftButton);
        }
    };
    QTest::mouseClick(Button(window.dialog, kControlComSettings), Qt::LeftButton);
    EXPECT_EQ(window.dialog.m_portName, "COM1");
    EXPECT_EQ(startedWith, (QStringList{"COM12", "COM1"}));
}

TEST(UpdaterDlg, FailedSaveIsReportedAndTheWindowClosesAllTheSame)
{
    CWorkingFolder folder;
    ASSERT_EQ(::mkdir(folder.File(kSettingsFileName).c_str(), 0755), 0);
    SStartedWindow window;   // a folder is no settings file: the default box
    ASSERT_EQ(window.answerer.boxes.size(), 1u);
    QTest::mouseClick(Button(window.dialog, kControlOk), Qt::LeftButton);
    ASSERT_EQ(window.answerer.boxes.size(), 2u);
    const SShownBox& box = window.answerer.boxes[1];
    EXPECT_TRUE(box.text.contains(kSettingsFileName)) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("Is a directory")) << box.text.toStdString();
    EXPECT_EQ(box.title, "korvel_tests_shell");   // the program's file name
    EXPECT_FALSE(window.dialog.isVisible());
    struct stat info {};
    EXPECT_EQ(::stat(kSettingsFileName, &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

// A file that is there but could not be read at start-up (another program holds its lock)
// keeps what it holds: COM1 is only for this run, and OK says so, unless the user chose a
// port in COM Settings, which OK then keeps.
TEST(UpdaterDlg, FileThatCouldNotBeReadIsKeptUnlessAPortWasChosen)
{
    for (const bool choose : {false, true}) {
        SCOPED_TRACE(choose ? "a port chosen" : "no port chosen");
        CSettingsFolder folder("/dev/ttyUSB3");
        const int holder = ::open(kSettingsFileName, O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        SStartedWindow window;
        ::close(holder);
        ASSERT_EQ(window.answerer.boxes.size(), 1u);
        EXPECT_EQ(window.answerer.boxes[0].text, "Defaulting to COM1 19200 8N1...");
        EXPECT_EQ(window.dialog.m_portName, "COM1");
        window.onModal = ChooseNextPort;
        if (choose) {
            QTest::mouseClick(Button(window.dialog, kControlComSettings), Qt::LeftButton);
        }
        QTest::mouseClick(Button(window.dialog, kControlOk), Qt::LeftButton);
        EXPECT_FALSE(window.dialog.isVisible());
        if (choose) {
            EXPECT_EQ(window.answerer.boxes.size(), 1u) << "a save that went through says nothing";
            EXPECT_EQ(folder.Read(kSettingsFileName), "COM_PORT=" + window.dialog.m_portName);
            continue;
        }
        EXPECT_EQ(folder.Read(kSettingsFileName), "COM_PORT=/dev/ttyUSB3");
        ASSERT_EQ(window.answerer.boxes.size(), 2u);
        const QString text = window.answerer.boxes[1].text;
        EXPECT_TRUE(text.contains("is locked by another program.")) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromStdString(folder.File(kSettingsFileName)) +
                                  " was left as it is"))
            << text.toStdString();
        EXPECT_TRUE(text.contains("choose it in COM Settings")) << text.toStdString();
    }
}

// Counts the paints a widget gets while a press runs.
class CPaintCounter final : public QObject {
public:
    CPaintCounter(QWidget* watched, const CUpdaterDlg& dialog) : m_dialog(dialog)
    {
        watched->installEventFilter(this);
    }
    int paintsDuringPress = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_dialog.IsPressRunning()) {
            ++paintsDuringPress;
        }
        return false;
    }

private:
    const CUpdaterDlg& m_dialog;
};

// Reads what the updater wrote to the far end of the pty, without blocking the window.
bool ReadFromUpdater(int master, std::string* received)
{
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 0) == 1) {
        char bytes[256];
        const ssize_t count = ::read(master, bytes, sizeof bytes);
        if (count > 0) {
            received->append(bytes, static_cast<std::size_t>(count));
        }
    }
    return !received->empty();
}

// What the window showed of its presses.
struct SPressRecord {
    std::vector<QString> statuses;
    bool finished = false;
    SPressOutcome outcome;
};

// An idle window whose port is a pty; the test plays the programmer at its far end.
class WindowPress : public testing::Test {
protected:
    WindowPress()
    {
        window.dialog.m_portName = pty.SlavePath();
        QObject::connect(&window.dialog, &CUpdaterDlg::StatusTextShown,
                         [this](const QString& text) { record.statuses.push_back(text); });
        QObject::connect(&window.dialog, &CUpdaterDlg::PressFinished,
                         [this](const SPressOutcome& outcome) {
                             record.finished = true;
                             record.outcome = outcome;
                         });
    }

    // The far end answers the press's state probe as a programmer whose updates are used up
    // (0xEF), which ends the press at once; true once it has ended.
    bool AnswerProbeWithUpdatesUsedUp()
    {
        std::string probe;
        return QTest::qWaitFor([&] { return ReadFromUpdater(pty.Master(), &probe); }, 5000) &&
               probe == "\xEE" && ::write(pty.Master(), "\xEF", 1) == 1 &&
               QTest::qWaitFor([&] { return record.finished; }, kPressTimeoutMs);
    }

    CSettingsFolder folder{"COM1"};
    CPtyPair pty;
    SPressRecord record;
    SStartedWindow window;   // goes first, while what its press reaches is still there
};

// The far end plays a programmer whose updates are used up: it answers the probe with 0xEF.
TEST_F(WindowPress, KeepsTheWindowPaintingButClosedToInputUntilItEnds)
{
    int windowsOpened = 0;
    window.onModal = [&](QWidget*) { ++windowsOpened; };
    CPaintCounter paints(StatusLine(window.dialog), window.dialog);

    QTest::mouseClick(Button(window.dialog, kControlUpdate), Qt::LeftButton);
    ASSERT_TRUE(window.dialog.IsPressRunning());

    // Every way in is closed while the press runs.
    QTest::mouseClick(Button(window.dialog, kControlComSettings), Qt::LeftButton);
    QTest::mouseClick(Button(window.dialog, kControlOk), Qt::LeftButton);
    QTest::mouseClick(Button(window.dialog, kControlUpdate), Qt::LeftButton);
    QTest::keyClick(&window.dialog, Qt::Key_Escape);
    QTest::keyClick(window.dialog.GetDlgItem(kControlOk), Qt::Key_F1);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(20, 60),
                           window.dialog.mapToGlobal(QPoint(20, 60)));
    QApplication::sendEvent(&window.dialog, &menu);
    EXPECT_FALSE(window.dialog.close());
    // A fixed time on purpose: long enough for a window that should not open to have opened.
    QTest::qWait(50);
    EXPECT_EQ(windowsOpened, 0);
    EXPECT_TRUE(window.dialog.isVisible());
    EXPECT_EQ(folder.Read(kSettingsFileName), "COM_PORT=COM1");

    ASSERT_TRUE(AnswerProbeWithUpdatesUsedUp());

    EXPECT_EQ(
        record.statuses,
        (std::vector<QString>{"Connecting....",
                              "Device could not be updated any more! Max update num reached!"}));
    EXPECT_EQ(StatusLine(window.dialog)->text(), record.statuses.back());
    EXPECT_GT(paints.paintsDuringPress, 0);
    EXPECT_TRUE(record.outcome.portOpened);
    EXPECT_FALSE(record.outcome.upgraded);
    EXPECT_FALSE(window.dialog.IsPressRunning());
    EXPECT_TRUE(window.dialog.Progress()->isHidden());

    // Idle again: the window takes input.
    QTest::keyClick(&window.dialog, Qt::Key_Escape);
    EXPECT_FALSE(window.dialog.isVisible());
}

// A second reader of the port (ModemManager probing the adapter) is named under the status line
// before the road starts; the road goes on, and a failure of it names the reader again.
TEST_F(WindowPress, AnotherProgramWithThePortOpenIsNamedUnderTheStatusLineBeforeTheRoad)
{
    CDeviceHolder modemManager = CDeviceHolder::Opening(pty.SlavePath(), "ModemManager");
    ASSERT_TRUE(modemManager.Ready());
    std::vector<QString> detailAtStatus;
    QObject::connect(&window.dialog, &CUpdaterDlg::StatusTextShown, [&](const QString&) {
        detailAtStatus.push_back(window.dialog.StatusDetail()->isVisible()
                                     ? window.dialog.StatusDetail()->text()
                                     : QString());
    });

    QTest::mouseClick(Button(window.dialog, kControlUpdate), Qt::LeftButton);
    ASSERT_TRUE(AnswerProbeWithUpdatesUsedUp());
    const QString named = QString::fromStdString(
        "ModemManager (process " + std::to_string(modemManager.Pid()) + ") also has " +
        pty.SlavePath() +
        " open: it can take the programmer's replies. Stop it or tell it to ignore this adapter.");
    ASSERT_EQ(detailAtStatus.size(), 2u);
    EXPECT_EQ(detailAtStatus[0], named) << "already at \"Connecting....\"";
    EXPECT_TRUE(window.dialog.StatusDetail()->text().endsWith(" " + named))
        << window.dialog.StatusDetail()->text().toStdString();
    EXPECT_TRUE(window.answerer.boxes.empty());
}

// Every way of closing the window is refused during a press, and each says why where the user
// looks: under the status line. The reason goes once the press has ended well.
struct SCloseWay {
    const char* name;
    std::function<void(CUpdaterDlg&)> close;
};

void PrintTo(const SCloseWay& way, std::ostream* os)
{
    *os << way.name;
}

class RefusedClose : public WindowPress, public testing::WithParamInterface<SCloseWay> {};

TEST_P(RefusedClose, SaysWhyUnderTheStatusLine)
{
    QTest::mouseClick(Button(window.dialog, kControlUpdate), Qt::LeftButton);
    ASSERT_TRUE(window.dialog.IsPressRunning());
    EXPECT_TRUE(window.dialog.StatusDetail()->isHidden());

    GetParam().close(window.dialog);
    const QLabel* detail = window.dialog.StatusDetail();
    EXPECT_TRUE(QTest::qWaitFor([&] { return detail->isVisible(); }, kPressTimeoutMs));
    EXPECT_TRUE(window.dialog.isVisible());
    EXPECT_EQ(detail->text(),
              "An update is running: closing now could leave the programmer without working "
              "firmware. Wait until the update has ended, then close the window.");
    // The Status group makes room for it: nothing is cut, nothing overlaps the button.
    EXPECT_GE(detail->height(), detail->heightForWidth(detail->width()));
    EXPECT_LT(detail->geometry().bottom(), window.dialog.GetDlgItem(kControlUpdate)->y());
    EXPECT_LE(window.dialog.GetDlgItem(kControlUpdate)->geometry().bottom(),
              window.dialog.height());
    EXPECT_TRUE(window.answerer.boxes.empty());

    ASSERT_TRUE(AnswerProbeWithUpdatesUsedUp());
    EXPECT_NE(detail->text(), QString()) << "the used-up updates have their own word";
    EXPECT_FALSE(detail->text().startsWith("An update is running"));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RefusedClose,
    testing::Values(
        SCloseWay{"CloseBox", [](CUpdaterDlg& dialog) { EXPECT_FALSE(dialog.close()); }},
        SCloseWay{"Escape", [](CUpdaterDlg& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
        SCloseWay{"EnterOnOk",
                  [](CUpdaterDlg& dialog) {
                      QTest::keyClick(dialog.GetDlgItem(kControlOk), Qt::Key_Return);
                  }},
        SCloseWay{"OkButton",
                  [](CUpdaterDlg& dialog) {
                      QTest::mouseClick(Button(dialog, kControlOk), Qt::LeftButton);
                  }},
        SCloseWay{"QuitButton",
                  [](CUpdaterDlg& dialog) {
                      QTest::mouseClick(Button(dialog, kControlCancel), Qt::LeftButton);
                  }}),
    [](const testing::TestParamInfo<SCloseWay>& info) { return info.param.name; });

// A port that will not open: the status line keeps its text, the detail line under it gives
// the reason and the fix, the whole of it also as its tooltip.
struct SOpenCase {
    const char* name;
    std::function<std::string(CWorkingFolder&, CPtyPair&)> portName;   // may hold the pty busy
    std::vector<QString> says;
};

void PrintTo(const SOpenCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowOpenFailure : public WindowPress, public testing::WithParamInterface<SOpenCase> {};

TEST_P(WindowOpenFailure, SaysWhyAndWhatToDoUnderTheStatusLine)
{
    window.dialog.m_portName = GetParam().portName(folder, pty);
    QTest::mouseClick(Button(window.dialog, kControlUpdate), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return record.finished; }, kPressTimeoutMs));

    EXPECT_FALSE(record.outcome.portOpened);
    EXPECT_EQ(StatusLine(window.dialog)->text(), "Communication error 2!");
    const QLabel* detail = window.dialog.StatusDetail();
    EXPECT_TRUE(detail->isVisible());
    EXPECT_TRUE(detail->text().startsWith(
        QString::fromStdString("Cannot open " + window.dialog.m_portName)))
        << detail->text().toStdString();
    for (const QString& words : GetParam().says) {
        EXPECT_TRUE(detail->text().contains(words)) << detail->text().toStdString();
    }
    EXPECT_EQ(detail->toolTip(), detail->text());
    EXPECT_TRUE(window.answerer.boxes.empty());

    // The next press clears it.
    window.dialog.m_portName = pty.SlavePath();
    ::flock(pty.Slave(), LOCK_UN);
    record.finished = false;
    QTest::mouseClick(Button(window.dialog, kControlUpdate), Qt::LeftButton);
    EXPECT_TRUE(detail->isHidden());
    ASSERT_TRUE(AnswerProbeWithUpdatesUsedUp());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WindowOpenFailure,
    testing::Values(
        SOpenCase{"NotFound",
                  [](CWorkingFolder&, CPtyPair&) { return std::string("/nonexistent/ttyUSB9"); },
                  {"No such file or directory", "korvel-update --list-ports"}},
        SOpenCase{"Busy",
                  [](CWorkingFolder&, CPtyPair& pty) {
                      EXPECT_EQ(::flock(pty.Slave(), LOCK_EX | LOCK_NB), 0);
                      return pty.SlavePath();
                  },
                  {"in use by another program (process " + QString::number(::getpid()),
                   "Close that program"}},
        SOpenCase{"NotASerialPort",
                  [](CWorkingFolder& folder, CPtyPair&) {
                      folder.Write("notes.txt", "not a port");
                      return folder.File("notes.txt");
                  },
                  {"not a serial port", "Choose the programmer's port."}},
        SOpenCase{"NameLeavingDev",
                  [](CWorkingFolder&, CPtyPair&) { return std::string("../etc/passwd"); },
                  {"steps out of /dev/"}}),
    [](const testing::TestParamInfo<SOpenCase>& info) { return info.param.name; });

}   // namespace
