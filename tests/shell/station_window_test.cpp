// The station window against programmer models on ptys: every road at once, each in a
// korvel-update process of its own; the result and lettered box on each row and in the report;
// the socket road's question on its own row while another road is held mid-road; Stop on one
// row; a close refused while roads run; and no road process left once the window is killed.
// Where a test must act during a road, the programmer holds its reply until the test has acted.

#include <signal.h>
#include <sys/types.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "image/firmware_image.h"
#include "services/station_words.h"
#include "shell/qt/station_row_view.h"
#include "shell/qt/station_window.h"
#include "sim/programmer_model.h"
#include "sim/pty_host.h"
#include "tests/support/cli_run.h"
#include "tests/support/exchange_gate.h"
#include "tests/support/fault_rule.h"
#include "tests/support/road_processes.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRoadTimeoutMs = 120000;   // bounds a failing test; no road comes near it
constexpr char kQuestion[] = "Put PIC 18F252 in ZIP socket and remove ICSP jumper.";

struct SProgrammer {
    std::unique_ptr<CProgrammerModel> model;
    std::unique_ptr<CPtyHost> host;
    CExchangeGate gate;
};

class StationWindow : public testing::Test {
protected:
    void TearDown() override
    {
        unsetenv("KORVEL_DEV_ROOT");
        for (auto& programmer : m_programmers) {
            programmer->gate.Release();
            programmer->host->Stop();
        }
    }

    // A programmer on a pty of its own; with `holdAt`, its reply to that exchange (the
    // `holdIndex`th) waits for the gate, set before the model serves.
    SProgrammer& Serve(SSimConfig config = {}, const char* holdAt = nullptr, int holdIndex = 0)
    {
        auto programmer = std::make_unique<SProgrammer>();
        programmer->model = std::make_unique<CProgrammerModel>(config);
        if (holdAt != nullptr)
            programmer->gate.Hold(*programmer->model, holdAt, holdIndex);
        programmer->host = std::make_unique<CPtyHost>(*programmer->model);
        std::string error;
        EXPECT_TRUE(programmer->host->Start(&error)) << error;
        m_programmers.push_back(std::move(programmer));
        return *m_programmers.back();
    }
    // Programmer `i` once it serves no more: what it holds can be read.
    const CProgrammerModel& Settled(std::size_t i)
    {
        m_programmers[i]->gate.Release();
        m_programmers[i]->host->Stop();
        return *m_programmers[i]->model;
    }
    const std::string& Port(std::size_t i) const { return m_programmers[i]->host->SlavePath(); }
    SStationOptions Options(std::size_t count) const
    {
        SStationOptions options;
        options.roadProgram = CStationWindow::RoadProgram();
        options.stayOpen = true;
        for (std::size_t i = 0; i < count; ++i)
            options.ports.push_back(Port(i));
        return options;
    }

    // The port list offers every programmer served, as adapters by their stable names in a
    // device folder of symbolic links; returns those names.
    std::vector<std::string> OfferPorts()
    {
        const std::string devRoot = m_dir.Path() + "/dev";
        fs::create_directories(devRoot + "/serial/by-id");
        std::vector<std::string> ports;
        for (std::size_t i = 0; i < m_programmers.size(); ++i) {
            ports.push_back(devRoot + "/serial/by-id/usb-KORVEL_Programmer_K" + std::to_string(i) +
                            "-if00-port0");
            fs::create_symlink(Port(i), ports.back());
        }
        setenv("KORVEL_DEV_ROOT", devRoot.c_str(), 1);
        return ports;
    }

    std::vector<std::unique_ptr<SProgrammer>> m_programmers;
    CScratchFolder m_dir;
};

CStationRowView* WaitForRow(CStationWindow& window, const std::string& port)
{
    CStationRowView* row = nullptr;
    if (!QTest::qWaitFor([&] { return (row = window.RowOfPort(port)) != nullptr; }, kRoadTimeoutMs))
        ADD_FAILURE() << "no row for " << port;
    return row;
}

bool WaitForState(CStationWindow& window, const std::string& port, ERowState state)
{
    return QTest::qWaitFor(
        [&] {
            const CStationRowView* row = window.RowOfPort(port);
            return row != nullptr && row->Row().state == state;
        },
        kRoadTimeoutMs);
}

// Every one of the `rows` rows has ended its road: a row still listed, or whose road is only
// starting (a slow machine shows it so first), is not idle yet.
bool WaitUntilIdle(CStationWindow& window, std::size_t rows)
{
    return QTest::qWaitFor(
        [&] {
            const std::vector<CStationRowView*> shown = window.Rows();
            return shown.size() == rows && !window.IsRunning() &&
                   std::all_of(shown.begin(), shown.end(), [](CStationRowView* row) {
                       return row->Row().state == ERowState::kEnded;
                   });
        },
        kRoadTimeoutMs);
}

void ExpectImageInstalled(const CProgrammerModel& model)
{
    EXPECT_TRUE(model.violations.empty()) << model.violations.front();
    const std::uint8_t* image = UsableImage();
    EXPECT_TRUE(
        std::equal(model.programMemory.begin() + 0x200, model.programMemory.end(), image + 0x200));
    EXPECT_TRUE(std::equal(model.eeprom.begin(), model.eeprom.end(), image + kEepromAreaOffset));
}

void ExpectChipProgrammed(const CProgrammerModel& model)
{
    const std::uint8_t* image = UsableImage();
    EXPECT_TRUE(
        std::equal(model.chip.programMemory.begin(), model.chip.programMemory.end(), image));
    EXPECT_TRUE(
        std::equal(model.chip.eeprom.begin(), model.chip.eeprom.end(), image + kEepromAreaOffset));
}

std::vector<std::string> TextLines(const std::string& path)
{
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

}   // namespace

// Three programmers at once, one of which stops answering in the program-memory check: the
// other two hold the image, the faulted one's row and the report name its lettered box, and the
// summary counts them.
TEST_F(StationWindow, UpdatesEveryPortAndShowsTheFaultedOneWithItsLetteredBox)
{
    Serve();
    SSimConfig faulty;
    faulty.faults.push_back(FaultRule("silence@flash-verify:5"));
    Serve(faulty);
    Serve();
    SStationOptions options = Options(3);
    options.answer = EStationAnswer::kYes;
    options.reportFile = m_dir.Path() + "/units.jsonl";
    CStationWindow window(std::move(options));
    window.show();
    ASSERT_TRUE(WaitUntilIdle(window, 3));

    for (std::size_t i : {0u, 2u}) {
        const SStationRow& row = window.RowOfPort(Port(i))->Row();
        EXPECT_EQ(row.result, ERoadResult::kCompleted) << row.resultText;
        EXPECT_EQ(row.road, ERoad::kBootloader);
        ExpectImageInstalled(Settled(i));
    }
    CStationRowView* faulted = window.RowOfPort(Port(1));
    EXPECT_EQ(faulted->Row().result, ERoadResult::kFailed);
    EXPECT_EQ(faulted->Row().letteredBox, "Communication error 15b");
    EXPECT_TRUE(faulted->ResultLabel()->isVisible());
    EXPECT_TRUE(faulted->ResultLabel()->text().startsWith("Failed: Communication error 15!"))
        << faulted->ResultLabel()->text().toStdString();
    EXPECT_TRUE(faulted->ResultLabel()->text().contains("Communication error 15b"));
    EXPECT_TRUE(faulted->UpdateButton()->isEnabled());
    EXPECT_FALSE(faulted->StopButton()->isEnabled());
    EXPECT_TRUE(window.SummaryLabel()->text().startsWith("2 completed, 1 failed"))
        << window.SummaryLabel()->text().toStdString();

    // The report, as the command line writes it: the faulted port's box and its end.
    bool boxReported = false, endReported = false;
    for (const std::string& line : TextLines(m_dir.Path() + "/units.jsonl")) {
        if (line.find("\"port\":\"" + Port(1) + "\"") == std::string::npos)
            continue;
        boxReported = boxReported || (line.find("\"kind\":\"box\"") != std::string::npos &&
                                      line.find("Communication error 15b") != std::string::npos);
        endReported = endReported || line.find("\"kind\":\"end\"") != std::string::npos;
    }
    EXPECT_TRUE(boxReported);
    EXPECT_TRUE(endReported);
    EXPECT_EQ(window.EndStation(), 1);
}

// The socket road's question stands on its programmer's row, with Yes and No there, while a
// bootloader road on another programmer is held in its program-memory write; Yes on that row
// starts the chip's programming, and the held road then goes on to its end.
TEST_F(StationWindow, AsksTheSocketQuestionOnItsRowWhileAnotherRoadRuns)
{
    SSimConfig socketRoad;
    socketRoad.firmwareVersion = 120;
    Serve(socketRoad);
    SProgrammer& held = Serve({}, "flash-write", 10);
    CStationWindow window(Options(2));
    window.show();

    ASSERT_TRUE(QTest::qWaitFor([&] { return held.gate.Reached(); }, kRoadTimeoutMs));
    ASSERT_TRUE(WaitForState(window, Port(0), ERowState::kAsking));
    CStationRowView* asking = window.RowOfPort(Port(0));
    CStationRowView* other = window.RowOfPort(Port(1));
    EXPECT_EQ(other->Row().state, ERowState::kRunning);
    EXPECT_EQ(asking->QuestionLabel()->text(), kQuestion);
    EXPECT_TRUE(asking->YesButton()->isVisible());
    EXPECT_TRUE(asking->NoButton()->isVisible());
    EXPECT_FALSE(other->YesButton()->isVisible());
    // Tab reaches the row's Yes, No and Stop, each named for its programmer.
    EXPECT_EQ(asking->YesButton()->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    EXPECT_EQ(asking->StopButton()->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    EXPECT_TRUE(asking->YesButton()->accessibleName().startsWith("Yes "));
    EXPECT_TRUE(asking->StopButton()->accessibleName().startsWith("Stop "));

    QTest::mouseClick(asking->YesButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitForState(window, Port(0), ERowState::kEnded));
    EXPECT_EQ(asking->Row().result, ERoadResult::kCompleted) << asking->Row().resultText;
    EXPECT_EQ(asking->Row().road, ERoad::kSocket);
    ExpectChipProgrammed(Settled(0));
    EXPECT_EQ(other->Row().state, ERowState::kRunning);

    held.gate.Release();
    ASSERT_TRUE(WaitForState(window, Port(1), ERowState::kEnded));
    EXPECT_EQ(other->Row().result, ERoadResult::kCompleted) << other->Row().resultText;
    ExpectImageInstalled(Settled(1));
    EXPECT_EQ(window.EndStation(), 0);
}

// Stop on one row stops that road at its next exchange; the other completes. While a road runs
// the window refuses to close and says why; once they have ended it closes.
TEST_F(StationWindow, StopOnARowStopsThatRoadAloneAndCloseWaitsForTheRoads)
{
    SProgrammer& stopped = Serve({}, "flash-write", 20);
    Serve();
    SStationOptions options = Options(2);
    options.answer = EStationAnswer::kYes;
    CStationWindow window(std::move(options));
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped.gate.Reached(); }, kRoadTimeoutMs));
    CStationRowView* row = WaitForRow(window, Port(0));
    ASSERT_TRUE(WaitForState(window, Port(0), ERowState::kRunning));

    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.MessageLabel()->text(), kStationCloseRefusedText);

    ASSERT_TRUE(row->StopButton()->isEnabled());
    QTest::mouseClick(row->StopButton(), Qt::LeftButton);
    stopped.gate.Release();
    ASSERT_TRUE(WaitUntilIdle(window, 2));
    EXPECT_EQ(row->Row().result, ERoadResult::kStopped) << row->Row().resultText;
    EXPECT_TRUE(row->ResultLabel()->text().startsWith("Stopped"))
        << row->ResultLabel()->text().toStdString();
    EXPECT_EQ(window.RowOfPort(Port(1))->Row().result, ERoadResult::kCompleted);
    ExpectImageInstalled(Settled(1));

    EXPECT_TRUE(window.close());
    EXPECT_EQ(window.EndStation(), 130);
}

// Without ports named, the window lists the ports the port list offers (here a device folder of
// symbolic links to two programmers), each ready; every control has a name of its own and Tab
// reaches each row's buttons; Update all starts both.
TEST_F(StationWindow, ListsThePortsThenUpdateAllUpdatesThem)
{
    Serve();
    Serve();
    const std::vector<std::string> ports = OfferPorts();
    SStationOptions options = Options(0);
    options.answer = EStationAnswer::kYes;
    CStationWindow window(std::move(options));
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Rows().size() == 2; }, kRoadTimeoutMs));
    for (const std::string& port : ports) {
        CStationRowView* row = WaitForRow(window, port);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->Row().state, ERowState::kListed);
        EXPECT_TRUE(row->UpdateButton()->isEnabled());
        EXPECT_FALSE(row->StopButton()->isEnabled());
    }

    // Every control is named; the rows' own say whose they are.
    QStringList names;
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (qobject_cast<QAbstractButton*>(control) == nullptr &&
            qobject_cast<QProgressBar*>(control) == nullptr)
            continue;
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
        names << control->accessibleName();
    }
    EXPECT_EQ(names.removeDuplicates(), 0) << names.join(", ").toStdString();
    // Tab from Update all reaches every row's Update, Check and Stop (Stop is greyed until a
    // road runs; once enabled it is in the same chain).
    std::set<QWidget*> reached;
    for (QWidget* at = window.UpdateAllButton()->nextInFocusChain(); at != window.UpdateAllButton();
         at = at->nextInFocusChain())
        if (at->focusPolicy() & Qt::TabFocus)
            reached.insert(at);
    for (CStationRowView* row : window.Rows())
        for (QWidget* button : {row->UpdateButton(), row->CheckButton(), row->StopButton(),
                                row->YesButton(), row->NoButton()})
            EXPECT_EQ(reached.count(button), 1u) << button->accessibleName().toStdString();

    QTest::mouseClick(window.UpdateAllButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.IsRunning(); }, kRoadTimeoutMs));
    ASSERT_TRUE(WaitUntilIdle(window, 2));
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(window.RowOfPort(ports[i])->Row().result, ERoadResult::kCompleted);
        ExpectImageInstalled(Settled(i));
    }
    EXPECT_TRUE(window.SummaryLabel()->text().startsWith("2 completed"))
        << window.SummaryLabel()->text().toStdString();
}

// Check on a row asks that programmer what a press would do, and writes nothing. The road is
// korvel-update's --check: a build without it skips.
TEST_F(StationWindow, CheckOnARowAsksWhatAPressWouldDoAndWritesNothing)
{
    if (RunProgram(CStationWindow::RoadProgram(), {"--help"}).out.find("--check") ==
        std::string::npos)
        GTEST_SKIP() << "this korvel-update has no --check for the station's Check";
    Serve();
    const std::vector<std::string> ports = OfferPorts();
    CStationWindow window(Options(0));
    window.show();
    CStationRowView* row = WaitForRow(window, ports[0]);
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row->CheckButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->Row().check; }, kRoadTimeoutMs));
    ASSERT_TRUE(WaitUntilIdle(window, 1));
    EXPECT_EQ(row->Row().result, ERoadResult::kCompleted) << row->Row().resultText;
    EXPECT_TRUE(row->ResultLabel()->text().startsWith("Checked: "))
        << row->ResultLabel()->text().toStdString();
    EXPECT_EQ(Settled(0).exchangeCounts.count("flash-write"), 0u);
    EXPECT_EQ(window.SummaryLabel()->text(), "1 checked");
}

// Killed outright (SIGKILL: nothing of the window runs), the window's road processes end with
// it: the road held in its program-memory write, let go once the window is gone, stops at that
// exchange instead of writing on to its end.
TEST_F(StationWindow, KilledWithARoadRunningLeavesNoRoadProcess)
{
    SProgrammer& held = Serve({}, "flash-write", 5);
    CBackgroundProgram window(KORVEL_FIRMWARE_UPDATER, {"--station", "--port", Port(0), "--yes"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.gate.Reached(); }, kRoadTimeoutMs))
        << window.Output();
    ASSERT_FALSE(RoadProcesses(Port(0)).empty());
    window.Signal(SIGKILL);
    window.Wait();
    held.gate.Release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return RoadProcesses(Port(0)).empty(); }, kRoadTimeoutMs));
    // A road left alive would have written every block (hundreds) and read them back.
    const CProgrammerModel& model = Settled(0);
    EXPECT_LT(model.exchangeCounts.at("flash-write"), 10);
    EXPECT_EQ(model.exchangeCounts.count("flash-verify"), 0u);
}
