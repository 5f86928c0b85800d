// The port selection dialog: which entry a stored name selects, what OK and Cancel hand back,
// and the fixed line state a chosen port receives.
#include <sys/file.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "resources/resource_ids.h"
#include "shell/qt/port_settings_dlg.h"
#include "shell/qt/port_status_dlg.h"
#include "shell_test_support.h"

namespace {

QComboBox* PortList(CPortSettingsDlg& dialog)
{
    return qobject_cast<QComboBox*>(dialog.GetDlgItem(kControlPortList));
}

QPushButton* Button(CTemplateDialog& dialog, int id)
{
    return qobject_cast<QPushButton*>(dialog.GetDlgItem(id));
}

struct SSelectionCase {
    const char* name;
    std::string stored;
    QString selected;        // the entry shown; empty for none
    std::string afterOk;     // the name OK hands back
    std::vector<std::string> devices = {"/dev/serial/by-id/usb-FTDI_A-if00-port0", "/dev/ttyACM0"};
};

// Names the case in failure reports instead of dumping its bytes.
void PrintTo(const SSelectionCase& c, std::ostream* os) { *os << c.name; }

class PortSelection : public testing::TestWithParam<SSelectionCase> {};

TEST_P(PortSelection, StoredNameSelectsEntryAndOkHandsBackName)
{
    const SSelectionCase& c = GetParam();
    auto lines = std::make_shared<CTestPortLines>();
    lines->devices = c.devices;
    CPortSettingsDlg dialog(nullptr, lines);
    dialog.m_portName = c.stored;
    dialog.InitDialog();
    dialog.show();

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

TEST(PortSettingsDlg, ListsComOneToNineFirstThenTheAdaptersPresent)
{
    auto lines = std::make_shared<CTestPortLines>();
    lines->devices = {"/dev/serial/by-id/usb-FTDI_A-if00-port0", "/dev/ttyACM0"};
    CPortSettingsDlg dialog(nullptr, lines);
    dialog.InitDialog();
    QStringList entries;
    for (int i = 0; i < PortList(dialog)->count(); ++i) {
        entries << PortList(dialog)->itemText(i);
    }
    EXPECT_EQ(entries, (QStringList{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
                                    "COM8", "COM9", "/dev/serial/by-id/usb-FTDI_A-if00-port0",
                                    "/dev/ttyACM0"}));
    EXPECT_EQ(dialog.windowTitle(), "Settings");
    EXPECT_TRUE(Button(dialog, kControlOk)->isDefault());
}

TEST(PortSettingsDlg, CancelAndEscapeAfterBrowsingKeepTheName)
{
    for (const bool escape : {false, true}) {
        CPortSettingsDlg dialog(nullptr, std::make_shared<CTestPortLines>());
        dialog.m_portName = "COM3";
        dialog.InitDialog();
        dialog.show();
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
TEST(PortSettingsDlg, ChoosingAnEntryAppliesTheFixedLineState)
{
    CTestPty pty;
    termios before {};
    ASSERT_EQ(::tcgetattr(pty.Master(), &before), 0);
    ::cfsetospeed(&before, B9600);
    ::cfsetispeed(&before, B9600);
    before.c_cflag = (before.c_cflag & ~(CSIZE | CRTSCTS)) | CS7 | PARENB | CSTOPB;
    ASSERT_EQ(::tcsetattr(pty.Master(), TCSANOW, &before), 0);

    auto lines = std::make_shared<CTestPortLines>();
    lines->mapped["COM2"] = pty.SlavePath();
    CBoxAnswerer answerer;
    CPortSettingsDlg dialog(nullptr, lines);
    dialog.m_portName = "COM1";
    dialog.InitDialog();
    dialog.show();
    QTest::keyClick(PortList(dialog), Qt::Key_Down);   // COM2: the pty
    QTest::keyClick(PortList(dialog), Qt::Key_Down);   // COM3: leads nowhere
    QTest::qWait(30);

    termios after {};
    ASSERT_EQ(::tcgetattr(pty.Master(), &after), 0);
    EXPECT_EQ(::cfgetospeed(&after), speed_t(B19200));
    EXPECT_EQ(after.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(after.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_NE(after.c_cflag & CRTSCTS, 0u);
    EXPECT_TRUE(answerer.boxes.empty());

    QTest::mouseClick(Button(dialog, kControlOk), Qt::LeftButton);
    EXPECT_EQ(dialog.GetPortName(), "COM3");
}

TEST(PortSettingsDlg, StatusShowsTheLineStateWhileThePortIsHeld)
{
    CTestPty pty;
    auto lines = std::make_shared<CTestPortLines>();
    lines->mapped["COM4"] = pty.SlavePath();
    CPortSettingsDlg dialog(nullptr, lines);
    dialog.m_portName = "COM4";
    dialog.InitDialog();
    dialog.show();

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
    // A pty has no modem lines; the window says so rather than showing them all off.
    EXPECT_TRUE(shown.contains("not available on this device"));

    // An absent port: "Status ..." does nothing at all.
    const auto modalsBefore = answerer.boxes.size();
    PortList(dialog)->setCurrentIndex(5);
    bool anything = false;
    answerer.onModal = [&](QWidget*) { anything = true; };
    QTest::mouseClick(Button(dialog, kControlPortStatus), Qt::LeftButton);
    QTest::qWait(30);
    EXPECT_FALSE(anything);
    EXPECT_EQ(answerer.boxes.size(), modalsBefore);
}

}  // namespace
