// The port selection dialog: which entry a stored name selects, what OK and Cancel hand back,
// and the fixed line state a chosen port receives.
#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

#include "resources/resource_ids.h"
#include "shell/qt/port_settings_dlg.h"
#include "shell/qt/port_status_dlg.h"
#include "shell_test_support.h"
#include "tests/support/pty_pair.h"

namespace {

QComboBox* PortList(CPortSettingsDlg& dialog)
{
    return qobject_cast<QComboBox*>(dialog.GetDlgItem(kControlPortList));
}

QLabel* PortProblem(CPortSettingsDlg& dialog)
{
    return dialog.findChild<QLabel*>("portProblem");
}

// The dialog on ports the test lays out in `lines`, opened as COM Settings opens it.
class PortSettingsDlg : public testing::Test {
protected:
    // Starts from `portName`, as the main window hands it over; shown.
    CPortSettingsDlg& Open(const std::string& portName)
    {
        m_dialog = std::make_unique<CPortSettingsDlg>(nullptr, lines);
        m_dialog->m_portName = portName;
        m_dialog->InitDialog();
        m_dialog->show();
        return *m_dialog;
    }

    std::shared_ptr<CTestPortSignals> lines = std::make_shared<CTestPortSignals>();

private:
    std::unique_ptr<CPortSettingsDlg> m_dialog;
};

struct SSelectionCase {
    const char* name;
    std::string stored;
    QString selected;      // the entry shown; empty for none
    std::string afterOk;   // the name OK hands back
    std::vector<std::string> devices = {"/dev/serial/by-id/usb-FTDI_A-if00-port0", "/dev/ttyACM0"};
};

// Names the case in failure reports instead of dumping its bytes.
void PrintTo(const SSelectionCase& c, std::ostream* os)
{
    *os << c.name;
}

class PortSelection : public PortSettingsDlg, public testing::WithParamInterface<SSelectionCase> {};

TEST_P(PortSelection, StoredNameSelectsEntryAndOkHandsBackName)
{
    const SSelectionCase& c = GetParam();
    lines->devices = c.devices;
    CPortSettingsDlg& dialog = Open(c.stored);

    EXPECT_EQ(PortList(dialog)->currentText(), c.selected);
    EXPECT_EQ(PortList(dialog)->currentIndex() < 0, c.selected.isEmpty());
    EXPECT_EQ(PortList(dialog)->toolTip(), c.selected);
    QTest::mouseClick(Button(dialog, kControlOk), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetPortName(), c.afterOk);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortSelection,
    testing::Values(
        SSelectionCase{"Com3", "COM3", "COM3", "COM3"},
        SSelectionCase{"LowerCaseTakesTheEntrysCapitals", "com3", "COM3", "COM3"},
        SSelectionCase{"PrefixOfSeveralSkipsTheFirstEntry", "COM", "COM2", "COM2"},
        SSelectionCase{"PrefixMatchingOnlyTheFirstWrapsToIt", "COM1", "COM1", "COM1"},
        // A name that is no entry is shown as one of its own, at the end: the dialog always
        // shows the port the next press uses.
        SSelectionCase{"MissingFromTheList", "COM12", "COM12", "COM12"},
        SSelectionCase{"EmptyName", "", "", ""},
        SSelectionCase{"UnpluggedAdapter", "/dev/ttyUSB0", "/dev/ttyUSB0", "/dev/ttyUSB0"},
        SSelectionCase{"PresentAdapter", "/dev/ttyacm0", "/dev/ttyACM0", "/dev/ttyACM0"},
        // An entry equal to the name comes before the first that begins with it.
        SSelectionCase{"ExactBeforePrefix", "COM1", "COM1", "COM1", {"COM10", "COM12"}},
        SSelectionCase{"ExactIgnoresCase", "com12", "COM12", "COM12", {"COM10", "COM12"}},
        SSelectionCase{"PrefixStillSkipsTheFirstEntry", "COM", "COM2", "COM2", {"COM10", "COM12"}}),
    [](const testing::TestParamInfo<SSelectionCase>& info) { return info.param.name; });

TEST_F(PortSettingsDlg, ListsComOneToNineFirstThenTheAdaptersPresent)
{
    lines->devices = {"/dev/serial/by-id/usb-FTDI_A-if00-port0", "/dev/ttyACM0"};
    CPortSettingsDlg& dialog = Open("");
    QStringList entries;
    for (int i = 0; i < PortList(dialog)->count(); ++i) {
        entries << PortList(dialog)->itemText(i);
    }
    EXPECT_EQ(entries,
              (QStringList{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
                           "/dev/serial/by-id/usb-FTDI_A-if00-port0", "/dev/ttyACM0"}));
    EXPECT_EQ(dialog.windowTitle(), "Settings");
    EXPECT_TRUE(Button(dialog, kControlOk)->isDefault());
}

TEST_F(PortSettingsDlg, CancelAndEscapeAfterBrowsingKeepTheName)
{
    for (const bool escape : {false, true}) {
        CPortSettingsDlg& dialog = Open("COM3");
        QTest::keyClick(PortList(dialog), Qt::Key_Down);
        QTest::keyClick(PortList(dialog), Qt::Key_Down);
        EXPECT_EQ(PortList(dialog)->currentText(), "COM5");
        if (escape) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else {
            QTest::mouseClick(Button(dialog, kControlCancel), Qt::LeftButton);
        }
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(dialog.GetPortName(), "COM3");
    }
}

// Choosing a port puts 19200 8N1 with CTS flow on it at once; an absent port shows nothing,
// and OK still returns its name.
TEST_F(PortSettingsDlg, ChoosingAnEntryAppliesTheFixedLineState)
{
    CPtyPair pty;
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.Master(), &before), 0);
    ::cfsetospeed(&before, B9600);
    ::cfsetispeed(&before, B9600);
    before.c_cflag = (before.c_cflag & ~(CSIZE | CRTSCTS)) | CS7 | PARENB | CSTOPB;
    ASSERT_EQ(::tcsetattr(pty.Master(), TCSANOW, &before), 0);

    lines->mapped["COM2"] = pty.SlavePath();
    CBoxAnswerer answerer;
    CPortSettingsDlg& dialog = Open("COM1");
    QTest::keyClick(PortList(dialog), Qt::Key_Down);   // COM2: the pty
    QTest::keyClick(PortList(dialog), Qt::Key_Down);   // COM3: leads nowhere
    // A fixed time on purpose: long enough for a box about COM3, which must not come, to show.
    QTest::qWait(30);

    termios after{};
    ASSERT_EQ(::tcgetattr(pty.Master(), &after), 0);
    EXPECT_EQ(::cfgetospeed(&after), speed_t(B19200));
    EXPECT_EQ(after.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(after.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_NE(after.c_cflag & CRTSCTS, 0u);
    EXPECT_TRUE(answerer.boxes.empty());

    QTest::mouseClick(Button(dialog, kControlOk), Qt::LeftButton);
    EXPECT_EQ(dialog.GetPortName(), "COM3");
}

TEST_F(PortSettingsDlg, StatusShowsTheLineStateWhileThePortIsHeld)
{
    CPtyPair pty;
    lines->mapped["COM4"] = pty.SlavePath();
    CPortSettingsDlg& dialog = Open("COM4");

    QStringList shown;
    bool heldMeanwhile = false;
    CBoxAnswerer answerer;
    answerer.onModal = [&](QWidget* modal) {
        if (qobject_cast<CPortStatusDlg*>(modal) == nullptr) {
            return;
        }
        for (const QLabel* label : modal->findChildren<QLabel*>()) {
            shown << label->text();
        }
        const int other = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        heldMeanwhile = other < 0 || ::flock(other, LOCK_EX | LOCK_NB) != 0;
        if (other >= 0) {
            ::close(other);
        }
    };
    QTest::mouseClick(Button(dialog, kControlPortStatus), Qt::LeftButton);

    EXPECT_TRUE(heldMeanwhile);
    EXPECT_TRUE(shown.contains("19200")) << shown.join('|').toStdString();
    EXPECT_TRUE(shown.contains("8"));
    EXPECT_TRUE(shown.contains("None"));
    EXPECT_TRUE(shown.contains("Hardware (output waits for CTS)"));
    EXPECT_TRUE(shown.contains(QString::fromStdString(pty.SlavePath())));
    // A pty has no modem signals; the window says so rather than showing them all off.
    EXPECT_TRUE(shown.contains("not available on this device"));

    EXPECT_TRUE(PortProblem(dialog)->isHidden());

    // An absent port: "Status ..." shows nothing of a configuration, and says why in the
    // main window's words.
    const auto modalsBefore = answerer.boxes.size();
    PortList(dialog)->setCurrentIndex(5);
    bool anything = false;
    answerer.onModal = [&](QWidget*) { anything = true; };
    QTest::mouseClick(Button(dialog, kControlPortStatus), Qt::LeftButton);
    // A fixed time on purpose: long enough for a status window, which must not open, to show.
    QTest::qWait(30);
    EXPECT_FALSE(anything);
    EXPECT_EQ(answerer.boxes.size(), modalsBefore);
    EXPECT_TRUE(PortProblem(dialog)->isVisible());
    EXPECT_EQ(
        PortProblem(dialog)->text(),
        "Cannot open COM6 (/nonexistent/COM6): No such file or directory. Check the cable and the "
        "port name; COM Settings and korvel-update --list-ports show the ports of this machine.");
    EXPECT_GT(PortProblem(dialog)->geometry().top(),
              Button(dialog, kControlOk)->geometry().bottom());
    EXPECT_LE(PortProblem(dialog)->geometry().bottom(), dialog.height());
}

// Entries read as a person knows the port; the stored name behind them is what OK hands back.
TEST_F(PortSettingsDlg, EntriesShowWhatThePortIsAndStandForTheirNames)
{
    const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A12345-if00-port0";
    lines->entries = {
        {.name = "COM1", .device = "/dev/ttyS0", .refusal = EOpenFailureKind::kConsole},
        {.name = "COM2", .device = "/dev/ttyS1"},
        {.name = byId,
         .device = "/dev/ttyUSB0",
         .description = "FT232R USB UART A12345",
         .usbId = "0403:6001"},
        {.name = "/dev/ttyUSB1", .device = "/dev/ttyUSB1", .description = "FT232R USB UART B777"}};
    CPortSettingsDlg& dialog = Open(byId);

    QStringList entries;
    for (int i = 0; i < PortList(dialog)->count(); ++i) {
        entries << PortList(dialog)->itemText(i);
    }
    EXPECT_EQ(entries,
              (QStringList{"COM1 (refused: this machine's console)", "COM2", "COM3", "COM4", "COM5",
                           "COM6", "COM7", "COM8", "COM9", "FT232R USB UART A12345 - ttyUSB0",
                           "FT232R USB UART B777 - ttyUSB1"}));
    const auto* model = qobject_cast<QStandardItemModel*>(PortList(dialog)->model());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(0)->isEnabled()) << "the console is offered as a choice";
    EXPECT_TRUE(model->item(1)->isEnabled());
    EXPECT_EQ(PortList(dialog)->currentText(), "FT232R USB UART A12345 - ttyUSB0");
    EXPECT_EQ(PortList(dialog)->toolTip(), QString::fromStdString(byId + " (/dev/ttyUSB0)"));
    PortList(dialog)->setCurrentIndex(10);
    EXPECT_EQ(PortList(dialog)->toolTip(), "/dev/ttyUSB1");
    PortList(dialog)->setCurrentIndex(9);
    QTest::mouseClick(Button(dialog, kControlOk), Qt::LeftButton);
    EXPECT_EQ(dialog.GetPortName(), byId);
}

// The terminal the window was started from, chosen in the list, keeps its settings: nothing is
// written, and the dialog says why.
TEST_F(PortSettingsDlg, TheProgramsOwnTerminalIsRefusedAndSaidSo)
{
    CPtyPair pty;
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.Slave(), &before), 0);
    // The pty is this process's standard input for the length of the test.
    const int savedInput = ::dup(STDIN_FILENO);
    ASSERT_GE(::dup2(pty.Slave(), STDIN_FILENO), 0);
    lines->mapped["COM2"] = pty.SlavePath();
    CPortSettingsDlg& dialog = Open("COM1");
    QTest::keyClick(PortList(dialog), Qt::Key_Down);   // COM2: the pty
    ::dup2(savedInput, STDIN_FILENO);
    ::close(savedInput);

    termios after{};
    ASSERT_EQ(::tcgetattr(pty.Slave(), &after), 0);
    EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&before));
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_TRUE(PortProblem(dialog)->isVisible());
    EXPECT_EQ(PortProblem(dialog)->text().toStdString(),
              "Cannot open COM2 (" + pty.SlavePath() +
                  "): it is the terminal this program runs in. Choose the programmer's port.");

    // The next entry, absent, is left alone without a word, as the list always did.
    QTest::keyClick(PortList(dialog), Qt::Key_Down);
    EXPECT_TRUE(PortProblem(dialog)->isHidden());
}

}   // namespace
