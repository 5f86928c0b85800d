// The station object as a window drives it: rows listed before anything starts, commands from
// another thread, a check, a question answered, stops, and a station that stays open until it
// is told to finish. The roads are a stand-in program that speaks the road's events and takes
// its orders, so each test says exactly what its roads do; the real roads are in
// tests/cli/station_test.cpp.

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>

#include <gtest/gtest.h>

#include "serial/port_list.h"
#include "services/open_failure_words.h"
#include "station/station.h"
#include "tests/support/pty_pair.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// A road's process, as the station sees one: what it does depends on its port's name ("ask":
// asks the socket road's question; "wait": runs until it is ordered to stop; "silent": a check
// that gets no answer), and a check says what a press would do.
constexpr char kStandInRoad[] = R"(#!/usr/bin/python3
import json, os, sys
args = sys.argv[1:]
port = args[args.index("--port") + 1]
name = os.path.basename(port)
events = os.fdopen(int(args[args.index("--events-fd") + 1]), "w")
def emit(**event):
    event.update(time="2027-01-04T05:00:00.000Z", port=port)
    events.write(json.dumps(event) + "\n")
    events.flush()
def order():
    line = sys.stdin.readline()
    return line.strip()
emit(kind="status", text="Connecting....")
if "--check" in args:
    if "silent" in name:
        emit(kind="end", result="failed", exit=1, road="", text="Nothing answered the state probe.")
        sys.exit(1)
    emit(kind="end", result="completed", exit=0, road="bootloader",
         text="A press would take the bootloader road: firmware 130, release 131.")
    sys.exit(0)
if "ask" in name:
    emit(kind="question", text="Put PIC 18F252 in ZIP socket and remove ICSP jumper.", answer="ask")
    if order() != "yes":
        emit(kind="end", result="failed", exit=1, road="socket", text="")
        sys.exit(1)
    emit(kind="box", text="Upgrade completed! Remove power and put PIC18F252 in DIL socket.", style=0)
    emit(kind="status", text="Current operation")
    emit(kind="end", result="completed", exit=0, road="socket", text="")
    sys.exit(0)
if "wait" in name:
    emit(kind="progress", phase="program memory write", done=60, total=504, percent=6, left="", road="bootloader")
    got = order()
    if got.startswith("stop "):
        emit(kind="end", result="stopped", exit=130, road="bootloader",
             text="Stopped by " + got[5:] + " during the program memory write")
        sys.exit(130)
    sys.exit(1)
emit(kind="status", text="Upgrade completed!")
emit(kind="end", result="completed", exit=0, road="bootloader", text="")
)";

// What the station told its view, for a test on another thread to wait for.
class CRecordingView final : public IStationView {
public:
    void OnRowChanged(const SStationRow& row) override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_rows[row.id] = row;
        m_changed.notify_all();
    }
    void OnMessage(const std::string& text) override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(text);
    }
    void OnSummary(const SStationSummary& summary) override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_summary = summary;
    }
    void OnFinished(const std::vector<SStationRow>& rows) override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = rows;
    }

    // Waits until `done` holds for the rows (at most 20 s) and hands back a copy of them.
    std::map<std::size_t, SStationRow>
    WaitFor(const std::function<bool(const std::map<std::size_t, SStationRow>&)>& done)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        EXPECT_TRUE(
            m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return done(m_rows); }));
        return m_rows;
    }
    SStationSummary Summary()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_summary;
    }
    std::vector<SStationRow> Finished()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_finished;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::size_t, SStationRow> m_rows;
    std::vector<std::string> m_messages;
    SStationSummary m_summary;
    std::vector<SStationRow> m_finished;
};

bool AllIn(const std::map<std::size_t, SStationRow>& rows, std::size_t count, ERowState state)
{
    std::size_t in = 0;
    for (const auto& [id, row] : rows)
        in += row.state == state;
    return in == count;
}

class StationObjectTest : public testing::Test {
protected:
    StationObjectTest()
    {
        m_options.roadProgram = m_dir.File("road");
        std::ofstream(m_options.roadProgram) << kStandInRoad;
        fs::permissions(m_options.roadProgram, fs::perms::owner_all);
        m_options.devRoot = m_dir.File("dev");
        fs::create_directories(m_options.devRoot + "/serial/by-id");
    }
    // A port the station lists: a by-id symbolic link named `name` to a pseudo-terminal of its own.
    std::string Plug(const std::string& name)
    {
        m_ptys.push_back(std::make_unique<CPtyPair>());
        const std::string symlinkPath = m_options.devRoot + "/serial/by-id/" + name;
        fs::create_symlink(m_ptys.back()->SlavePath(), symlinkPath);
        return symlinkPath;
    }
    // Runs the station on a thread of its own, as a window does.
    std::future<int> RunOnItsThread(CStation& station)
    {
        return std::async(std::launch::async, [&station] { return station.Run(); });
    }

    CScratchFolder m_dir;
    SStationOptions m_options;
    std::vector<std::unique_ptr<CPtyPair>> m_ptys;
    CRecordingView m_view;
};

}   // namespace

TEST_F(StationObjectTest, AWindowListsThePortsStartsThemByRowAndFinishes)
{
    Plug("usb-KORVEL_Programmer_A1-if00");
    Plug("usb-KORVEL_Programmer_B2-if00");
    m_options.stayOpen = true;
    CStation station(m_options, &m_view);
    station.ListPorts();
    std::future<int> run = RunOnItsThread(station);
    auto rows = m_view.WaitFor([](const auto& rows) { return AllIn(rows, 2, ERowState::kListed); });
    // Each row as a person knows the port, as the port list words it.
    SPortListRoots roots;
    roots.dev = m_options.devRoot;
    std::size_t labelled = 0;
    for (const SPortEntry& entry : ListSerialPorts(roots)) {
        for (const auto& [id, row] : rows) {
            if (row.port == entry.name) {
                EXPECT_EQ(row.label, PortEntryLabel(entry));
                ++labelled;
            }
        }
    }
    EXPECT_EQ(labelled, 2u);
    station.Update(rows.begin()->first);
    rows = m_view.WaitFor([](const auto& rows) { return AllIn(rows, 1, ERowState::kEnded); });
    EXPECT_EQ(rows.begin()->second.result, ERoadResult::kCompleted);
    EXPECT_EQ(std::next(rows.begin())->second.state, ERowState::kListed) << "only the row asked";
    // Idle, it stays open until it is told to finish.
    EXPECT_EQ(run.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    station.UpdateAll();
    m_view.WaitFor([](const auto& rows) { return AllIn(rows, 2, ERowState::kEnded); });
    station.Finish();
    EXPECT_EQ(run.get(), CStation::kAllCompleted);
    EXPECT_EQ(m_view.Summary().Text(), "2 completed");
}

TEST_F(StationObjectTest, ACheckSaysWhatAPressWouldDoAndCountsTheSilentOnes)
{
    m_options.ports = {Plug("usb-programmer-if00"), Plug("usb-silent-if00")};
    m_options.check = true;
    CStation station(m_options, &m_view);
    EXPECT_EQ(station.Run(), CStation::kNotAllCompleted);
    const std::vector<SStationRow> rows = m_view.Finished();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].check);
    EXPECT_EQ(rows[0].resultText,
              "A press would take the bootloader road: firmware 130, release 131.");
    EXPECT_EQ(rows[1].result, ERoadResult::kFailed);
    EXPECT_EQ(m_view.Summary().Text(), "1 checked, 1 no answer");
}

TEST_F(StationObjectTest, AQuestionWaitsForItsAnswerAndTheCompletionBoxIsTheResult)
{
    m_options.ports = {Plug("usb-ask-if00")};
    CStation station(m_options, &m_view);
    std::future<int> run = RunOnItsThread(station);
    const auto rows =
        m_view.WaitFor([](const auto& rows) { return AllIn(rows, 1, ERowState::kAsking); });
    EXPECT_EQ(rows.begin()->second.question,
              "Put PIC 18F252 in ZIP socket and remove ICSP jumper.");
    station.Answer(rows.begin()->first, true);
    EXPECT_EQ(run.get(), CStation::kAllCompleted);
    EXPECT_EQ(m_view.Finished().at(0).resultText,
              "Upgrade completed! Remove power and put PIC18F252 in DIL socket.");
}

TEST_F(StationObjectTest, StopStopsItsRowAndStopAllTheRestInTheWordsGiven)
{
    m_options.ports = {Plug("usb-wait-one-if00"), Plug("usb-wait-two-if00")};
    CStation station(m_options, &m_view);
    std::future<int> run = RunOnItsThread(station);
    auto rows = m_view.WaitFor([](const auto& rows) {
        return rows.size() == 2 && std::all_of(rows.begin(), rows.end(), [](const auto& row) {
                   return row.second.percent == 6;
               });
    });
    station.Stop(0);
    rows = m_view.WaitFor([](const auto& rows) { return AllIn(rows, 1, ERowState::kEnded); });
    EXPECT_EQ(rows.at(0).state, ERowState::kEnded);
    EXPECT_EQ(rows.at(1).state, ERowState::kRunning);
    station.StopAll("Stop all");
    EXPECT_EQ(run.get(), CStation::kStopped);
    const std::vector<SStationRow> ended = m_view.Finished();
    EXPECT_EQ(ended.at(0).resultText, "Stopped by the Stop button during the program memory write");
    EXPECT_EQ(ended.at(1).resultText, "Stopped by Stop all during the program memory write");
    EXPECT_EQ(m_view.Summary().Text(), "2 stopped");
}
