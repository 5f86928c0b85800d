// korvel-update as a station, against several programmer models on pseudo-terminals: every
// port's road at once, each in a process of its own; the summary and exit status; Ctrl-C in the
// middle; a road's process killed or hung from outside; watching for adapters; the report.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "image/firmware_image.h"
#include "sim/programmer_model.h"
#include "sim/pty_host.h"
#include "station/road_event.h"
#include "tests/cli/terminal_program.h"
#include "tests/support/cli_run.h"
#include "tests/support/fault_rule.h"
#include "tests/support/road_processes.h"
#include "tests/support/scratch_folder.h"
#include "update/front_end.h"

namespace fs = std::filesystem;

namespace {

using TextLines = std::vector<std::string>;

// The process of the station's road on `port`: its command line names the port and the pipe.
pid_t RoadProcess(const std::string& port)
{
    const std::vector<pid_t> found = RoadProcesses(port);
    return found.empty() ? -1 : found.front();
}

// The name the system shows for process `pid` (what ps and top show).
std::string ProcessName(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(file, name);
    return name;
}

// Whether `port` still has the exclusive flag a road sets on it (root may look: its open is
// not refused by the flag).
bool Exclusive(const std::string& port)
{
    const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0) << port;
    int exclusive = 0;
    EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
    ::close(fd);
    return exclusive != 0;
}

// The line settings of `port` as the next opener finds them.
termios Settings(const std::string& port)
{
    termios settings{};
    const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_EQ(::tcgetattr(fd, &settings), 0) << port;
    ::close(fd);
    return settings;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    // Counts the sleeps alone, so slow calls of done() make the wait longer than timeoutMs. The
    // call after the loop catches what came true during the last sleep.
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// The host is built on *model, so it is declared second and destroyed first. Holding the model by
// pointer keeps its address when this struct moves into or within the list, so the reference that
// Serve() returns stays good after later Serve() calls.
struct SProgrammer {
    std::unique_ptr<CProgrammerModel> model;
    std::unique_ptr<CPtyHost> host;
};

class StationTest : public testing::Test {
protected:
    void TearDown() override
    {
        for (SProgrammer& programmer : m_programmers)
            programmer.host->Stop();
        unsetenv("KORVEL_DEV_ROOT");
        unsetenv("KORVEL_STATION_QUIET_LIMIT_MS");
        unsetenv("KORVEL_STATION_STOP_LIMIT_MS");
    }

    // A programmer on a pty of its own; `symlinkPath` (optional) is kept pointing at it.
    CProgrammerModel& Serve(SSimConfig config = {}, const std::string& symlinkPath = "")
    {
        SProgrammer programmer;
        programmer.model = std::make_unique<CProgrammerModel>(config);
        SPtyHostOptions options;
        options.symlinkPath = symlinkPath;
        programmer.host = std::make_unique<CPtyHost>(*programmer.model, options);
        std::string error;
        EXPECT_TRUE(programmer.host->Start(&error)) << error;
        m_programmers.push_back(std::move(programmer));
        return *m_programmers.back().model;
    }
    const std::string& Port(std::size_t i) const { return m_programmers[i].host->SlavePath(); }
    TextLines PortArgs(std::size_t count) const
    {
        TextLines args;
        for (std::size_t i = 0; i < count; ++i) {
            args.push_back("--port");
            args.push_back(Port(i));
        }
        return args;
    }

    // Programmer `i` holds its reply to `exchange` number `index` (once) until the station's
    // road on its port has ended, and then drops it; `held` runs first, on the programmer's
    // thread, as it holds.
    void HoldUntilTheRoadEnds(std::size_t i, const std::string& exchange, int index,
                              std::function<void()> held)
    {
        CProgrammerModel* model = m_programmers[i].model.get();
        model->onExchange = [port = Port(i), exchange, index, held, model, released = &m_released,
                             done = false](const std::string& kind, int at) mutable {
            if (done || kind != exchange || at != index)
                return;
            done = true;
            const pid_t road = RoadProcess(port);
            held();
            EXPECT_TRUE(WaitUntil([&] { return RoadProcess(port) != road; }))
                << "the road on " << port << " did not end while its reply was held";
            model->DropReply();
            ++*released;
        };
    }

    std::vector<SProgrammer> m_programmers;
    std::atomic<std::size_t> m_released{0};   // replies held and dropped
    CScratchFolder m_dir;
};

void ExpectImageInstalled(const CProgrammerModel& model)
{
    // The first 0x200 bytes are left out, as the road does not write them; the EEPROM is compared
    // whole.
    const std::uint8_t* image = UsableImage();
    EXPECT_TRUE(
        std::equal(model.programMemory.begin() + 0x200, model.programMemory.end(), image + 0x200));
    EXPECT_TRUE(std::equal(model.eeprom.begin(), model.eeprom.end(), image + kEepromAreaOffset));
}

// The summary's row for `port` (the table follows the events, after a blank line).
std::string SummaryRow(const std::string& output, const std::string& port)
{
    // The last "\nport " is the table's heading. A row must begin with the port and a space, so
    // /dev/pts/1 does not match /dev/pts/12. No table or no row gives "", in which the callers'
    // find() comes up with nothing.
    const std::size_t table = output.rfind("\nport ");
    std::string row;
    if (table == std::string::npos)
        return row;
    std::istringstream lines(output.substr(table));
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(port + " ", 0) == 0)
            row = line;
    return row;
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    // Moves on by one character, so overlapping matches count too: "aa" is twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

}   // namespace

TEST_F(StationTest, ThreeProgrammersOneFaultyEndsWithItsBoxInTheSummary)
{
    Serve();
    Serve();
    SSimConfig faulty;
    faulty.faults.push_back(FaultRule("silence@flash-verify:100"));
    Serve(faulty);
    TextLines args = PortArgs(3);
    args.insert(args.end(), {"--report", m_dir.File("report.jsonl")});
    const SCliResult result = RunCli(args);
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NE(SummaryRow(result.out, Port(i)).find("bootloader"), std::string::npos);
        EXPECT_NE(SummaryRow(result.out, Port(i)).find("Upgrade completed!"), std::string::npos)
            << result.out;
        ExpectImageInstalled(*m_programmers[i].model);
    }
    EXPECT_NE(
        SummaryRow(result.out, Port(2)).find("Communication error 15! (Communication error 15b)"),
        std::string::npos)
        << result.out;
    // Not on a terminal: one line an event, each beginning with its port, never two in one.
    for (const std::string& line : result.OutTextLines()) {
        if (line.empty() || line.rfind("port ", 0) == 0)
            break;
        EXPECT_TRUE(line.rfind(Port(0) + ": ", 0) == 0 || line.rfind(Port(1) + ": ", 0) == 0 ||
                    line.rfind(Port(2) + ": ", 0) == 0)
            << line;
    }

    // The report: one event a line, each port's from its first status to its end.
    std::ifstream report(m_dir.File("report.jsonl"));
    std::map<std::string, std::vector<SRoadEvent>> byPort;
    std::string line;
    while (std::getline(report, line)) {
        const std::optional<SRoadEvent> event = ParseRoadEvent(line);
        ASSERT_TRUE(event) << line;
        EXPECT_TRUE(
            std::regex_match(event->time, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
        byPort[event->port].push_back(*event);
    }
    ASSERT_EQ(byPort.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const std::vector<SRoadEvent>& events = byPort[Port(i)];
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front().kind, ERoadEventKind::kStatus);
        EXPECT_EQ(events.front().text, "Connecting....");
        EXPECT_EQ(events.back().kind, ERoadEventKind::kEnd);
        EXPECT_EQ(events.back().result, i < 2 ? ERoadResult::kCompleted : ERoadResult::kFailed);
        EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const SRoadEvent& e) {
            return e.kind == ERoadEventKind::kProgress && e.percent > 0;
        }));
    }
    const std::vector<SRoadEvent>& failed = byPort[Port(2)];
    EXPECT_TRUE(std::any_of(failed.begin(), failed.end(), [](const SRoadEvent& e) {
        return e.kind == ERoadEventKind::kBox && e.text == "Communication error 15b" &&
               e.style == kBoxIconHand;
    }));
}

TEST_F(StationTest, CtrlCStopsEveryRoadAtItsNextExchangeAndLeavesThePortsFree)
{
    constexpr std::size_t kPorts = 4;
    for (std::size_t i = 0; i < kPorts; ++i)
        Serve();
    std::unique_ptr<CBackgroundProgram> station;
    // Every programmer holds its reply to the 61st program memory write until its road has
    // ended; the last one to get there sends the Ctrl-C. So every road has a reply due when the
    // stop comes, however fast the machine.
    std::atomic<std::size_t> held{0};
    for (std::size_t i = 0; i < kPorts; ++i)
        HoldUntilTheRoadEnds(i, "flash-write", 60, [&] {
            if (++held == kPorts)
                station->Signal(SIGINT);
        });
    station =
        std::make_unique<CBackgroundProgram>(BuiltProgram("cli/korvel-update"), PortArgs(kPorts));
    EXPECT_EQ(station->Wait(), 130);
    const std::string output = station->Output();
    for (std::size_t i = 0; i < kPorts; ++i) {
        EXPECT_NE(SummaryRow(output, Port(i))
                      .find("Stopped by Ctrl-C during the program memory write: the programmer "
                            "waits in its bootloader"),
                  std::string::npos)
            << output;
        EXPECT_TRUE(m_programmers[i].model->violations.empty());
    }

    // Every port free again: the next station completes on all of them.
    EXPECT_TRUE(WaitUntil([&] { return m_released == kPorts; }));
    const SCliResult again = RunCli(PortArgs(kPorts));
    EXPECT_EQ(again.exitCode, 0) << again.out;
    for (std::size_t i = 0; i < kPorts; ++i)
        ExpectImageInstalled(*m_programmers[i].model);
}

// A road that cannot stop (its process is held stopped with a reply due) after the station's
// Ctrl-C: the station says whom it waits for, then ends it; a second Ctrl-C or a SIGTERM ends
// it at once. Either way every road has its row and its end record, and its port is free.
struct SUnstoppedCase {
    const char* name;
    int second;   // the signal after the station said whom it waits for; 0 for none
    const char* reported;
};

class StationUnstoppedTest : public StationTest,
                             public testing::WithParamInterface<SUnstoppedCase> {};

TEST_P(StationUnstoppedTest, ARoadThatCannotStopIsEndedAndReported)
{
    const SUnstoppedCase& c = GetParam();
    setenv("KORVEL_STATION_STOP_LIMIT_MS", c.second == 0 ? "2000" : "600000", 1);
    Serve();
    Serve();
    std::unique_ptr<CBackgroundProgram> station;
    std::atomic<std::size_t> held{0};
    const std::string hung = Port(0);
    HoldUntilTheRoadEnds(0, "flash-write", 60, [&] {
        ::kill(RoadProcess(hung), SIGSTOP);
        if (++held == 2)
            station->Signal(SIGINT);
    });
    HoldUntilTheRoadEnds(1, "flash-write", 60, [&] {
        if (++held == 2)
            station->Signal(SIGINT);
    });
    const std::string report = m_dir.File("report.jsonl");
    TextLines args = PortArgs(2);
    args.insert(args.end(), {"--report", report});
    station = std::make_unique<CBackgroundProgram>(BuiltProgram("cli/korvel-update"), args);
    const std::string waiting = "still waiting for the road on " + hung + " to stop";
    ASSERT_TRUE(WaitUntil([&] { return station->Output().find(waiting) != std::string::npos; }))
        << station->Output();
    if (c.second != 0)
        station->Signal(c.second);
    EXPECT_EQ(station->Wait(), 130);
    const std::string output = station->Output();
    const std::string row = SummaryRow(output, hung);
    EXPECT_NE(row.find(c.reported), std::string::npos) << output;
    EXPECT_NE(row.find("last seen: program memory write"), std::string::npos) << row;
    EXPECT_NE(SummaryRow(output, Port(1)).find("Stopped by Ctrl-C during the program memory write"),
              std::string::npos)
        << output;
    EXPECT_NE(
        output.find(hung +
                    ": The station put the port's settings back and cleared its exclusive flag"),
        std::string::npos)
        << output;
    EXPECT_FALSE(Exclusive(hung));

    // An end record for each road, the killed one's written by the station.
    std::ifstream lines(report);
    std::map<std::string, ERoadResult> ends;
    for (std::string line; std::getline(lines, line);)
        if (const auto event = ParseRoadEvent(line); event && event->kind == ERoadEventKind::kEnd)
            ends[event->port] = event->result;
    EXPECT_EQ(ends, (std::map<std::string, ERoadResult>{{hung, ERoadResult::kStopped},
                                                        {Port(1), ERoadResult::kStopped}}));

    EXPECT_TRUE(WaitUntil([&] { return m_released == 2u; }));
    const SCliResult again = RunCli(PortArgs(2));
    EXPECT_EQ(again.exitCode, 0) << again.out;
}

INSTANTIATE_TEST_SUITE_P(
    Station, StationUnstoppedTest,
    testing::Values(SUnstoppedCase{"EndedAfterTheBound", 0,
                                   "ended by the station: still running 0:02 after Ctrl-C"},
                    SUnstoppedCase{"SecondCtrlC", SIGINT, "ended at once by a second Ctrl-C"},
                    SUnstoppedCase{"ThenSigterm", SIGTERM, "ended at once by a second SIGTERM"}),
    [](const testing::TestParamInfo<SUnstoppedCase>& info) { return info.param.name; });

TEST_F(StationTest, ARoadEndsWithItsStationAndPutsItsPortBack)
{
    Serve();
    std::unique_ptr<CBackgroundProgram> station;
    // The station is killed while its road waits for a reply; the road must not go on alone.
    HoldUntilTheRoadEnds(0, "flash-write", 60, [&] { station->Signal(SIGKILL); });
    station = std::make_unique<CBackgroundProgram>(BuiltProgram("cli/korvel-update"),
                                                   TextLines{"--port", Port(0), "--port", Port(0)});
    station->Wait();
    EXPECT_TRUE(WaitUntil([&] { return m_released == 1u; })) << "the road outlived its station";
    EXPECT_FALSE(Exclusive(Port(0)));
    const SCliResult again = RunCli({"--port", Port(0)});
    EXPECT_EQ(again.exitCode, 0) << again.err;
}

TEST_F(StationTest, TwoNamesOfOneDeviceAreOneRoad)
{
    const std::string symlinkPath = m_dir.File("programmer");
    Serve({}, symlinkPath);
    const SCliResult result =
        RunCli({"--port", symlinkPath, "--port", Port(0), "--port", symlinkPath});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(Count(result.out, ": completed"), 1u) << result.out;
    EXPECT_EQ(m_programmers[0].model->exchangeCounts["probe"], 1) << result.out;
}

TEST_F(StationTest, AnotherProgramWithThePortOpenIsNamedOnItsRow)
{
    Serve();
    Serve();
    // A program that has the port open and never reads it: named, and the road still completes.
    const std::string ready = m_dir.File("ready");
    CBackgroundProgram other("/usr/bin/python3", {"-c",
                                                  "import os,sys,time\n"
                                                  "fd=os.open(sys.argv[1],os.O_RDWR|os.O_NOCTTY)\n"
                                                  "open(sys.argv[2],'w').close()\n"
                                                  "time.sleep(60)",
                                                  Port(1), ready});
    ASSERT_TRUE(other.WaitFor(ready));
    const SCliResult result = RunCli(PortArgs(2));
    EXPECT_EQ(result.exitCode, 0) << result.out;
    EXPECT_NE(result.out.find(Port(1) + ": note: "), std::string::npos) << result.out;
    const std::size_t table = result.out.rfind("\nport ");
    ASSERT_NE(table, std::string::npos);
    EXPECT_NE(result.out.find(Port(1) + ": python3", table), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("also has " + Port(1) + " open", table), std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find(Port(0) + ": note: "), std::string::npos) << result.out;
}

TEST_F(StationTest, NoProgressOnATerminalShowsEveryEventOnALineOfItsOwn)
{
    Serve();
    Serve();
    TextLines args = PortArgs(2);
    args.push_back("--no-progress");
    CTerminalProgram station(BuiltProgram("cli/korvel-update"), args);
    EXPECT_EQ(station.Wait(), 0) << station.Screen();
    const std::string& screen = station.Screen();
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NE(screen.find(Port(i) + ": Connecting...."), std::string::npos) << screen;
        EXPECT_NE(screen.find(Port(i) + ": program memory write 0/504"), std::string::npos)
            << screen;
    }
}

// `quietLimitMs` is text because it goes straight into the environment. `reported` is looked for
// inside the row, so it can stop short of the words that vary.
struct SOutsideCase {
    const char* name;
    int signal;   // sent to one road's process in the middle of its road
    const char* quietLimitMs;
    const char* reported;
};

class StationOutsideTest : public StationTest, public testing::WithParamInterface<SOutsideCase> {};

TEST_P(StationOutsideTest, OneRoadEndedFromOutsideIsReportedAndTheOthersComplete)
{
    const SOutsideCase& c = GetParam();
    setenv("KORVEL_STATION_QUIET_LIMIT_MS", c.quietLimitMs, 1);
    for (int i = 0; i < 3; ++i)
        Serve();
    std::atomic<bool> sent{false};
    const std::string victim = Port(1);
    const termios before = Settings(victim);
    m_programmers[1].model->onExchange = [&](const std::string& exchange, int index) {
        if (exchange == "flash-write" && index == 100 && !sent.exchange(true)) {
            const pid_t road = RoadProcess(victim);
            ASSERT_GT(road, 0);
            EXPECT_EQ(ProcessName(road), "korvel-update");
            ::kill(road, c.signal);
        }
    };
    const SCliResult result = RunCli(PortArgs(3));
    EXPECT_EQ(RoadProcess(victim), -1) << "a road's process left stopped is killed";
    EXPECT_EQ(result.exitCode, 1) << result.out;
    const std::string row = SummaryRow(result.out, victim);
    EXPECT_NE(row.find(c.reported), std::string::npos) << row;
    EXPECT_NE(row.find("last seen: program memory write"), std::string::npos) << row;
    ExpectImageInstalled(*m_programmers[0].model);
    ExpectImageInstalled(*m_programmers[2].model);
    // The road could not put its port back; the station did, and says so.
    EXPECT_FALSE(Exclusive(victim));
    const termios after = Settings(victim);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before)) << "not the road's 19200";
    EXPECT_EQ(after.c_lflag & ICANON, before.c_lflag & ICANON) << "not left raw";
    EXPECT_NE(
        result.out.find(
            victim + ": The station put the port's settings back and cleared its exclusive flag"),
        std::string::npos)
        << result.out;
}

// Killed has a limit of six minutes, so that the quiet limit is not what ends the road. Hung has
// 1500 ms, which reads as 0:01 because the part second is dropped.
INSTANTIATE_TEST_SUITE_P(
    Station, StationOutsideTest,
    testing::Values(
        SOutsideCase{"Killed", SIGKILL, "360000",
                     "its process ended without finishing the road (killed by signal 9"},
        SOutsideCase{"Hung", SIGSTOP, "1500", "stopped by the station: nothing came for 0:01"}),
    [](const testing::TestParamInfo<SOutsideCase>& info) { return info.param.name; });

TEST_F(StationTest, WatchUpdatesEachAdapterPluggedInOnceEachTime)
{
    const std::string devRoot = m_dir.File("dev");
    const std::string byId = devRoot + "/serial/by-id";
    fs::create_directories(byId);
    Serve({}, m_dir.File("present"));
    Serve({}, m_dir.File("plugged"));
    fs::create_symlink(m_dir.File("present"), byId + "/usb-KORVEL_present-if00");
    setenv("KORVEL_DEV_ROOT", devRoot.c_str(), 1);
    CBackgroundProgram station(BuiltProgram("cli/korvel-update"), {"--watch"});
    // Plugged in once the station watches, not before: it must find the adapter new.
    ASSERT_TRUE(WaitUntil([&] {
        return station.Output().find("watching for programmers") != std::string::npos;
    })) << station.Output();

    const std::string plugged = byId + "/usb-KORVEL_plugged-if00";
    const std::string completed = plugged + ": Upgrade completed!";
    fs::create_symlink(m_dir.File("plugged"), plugged);
    EXPECT_TRUE(WaitUntil([&] { return Count(station.Output(), completed) == 1; }))
        << station.Output();
    fs::remove(plugged);
    // Plugged in again once the station has seen it go.
    EXPECT_TRUE(WaitUntil([&] {
        return station.Output().find(plugged + " was unplugged") != std::string::npos;
    })) << station.Output();
    fs::create_symlink(m_dir.File("plugged"), plugged);
    EXPECT_TRUE(WaitUntil([&] { return Count(station.Output(), completed) == 2; }))
        << station.Output();
    // Left in place, it is not updated a third time; the one there at the start never was.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    station.Signal(SIGINT);
    EXPECT_EQ(station.Wait(), 0) << "every road it ran completed";
    const std::string output = station.Output();
    EXPECT_EQ(Count(output, completed), 2u) << output;
    EXPECT_EQ(output.find("present"), std::string::npos) << output;
    EXPECT_EQ(m_programmers[0].model->exchangeCounts.count("probe"), 0u);
}

TEST_F(StationTest, AllTakesEveryOfferedPort)
{
    const std::string devRoot = m_dir.File("dev");
    // Serve() makes its links straight in this folder here, so it has to exist first.
    fs::create_directories(devRoot + "/serial/by-id");
    Serve({}, devRoot + "/serial/by-id/usb-one");
    Serve({}, devRoot + "/serial/by-id/usb-two");
    setenv("KORVEL_DEV_ROOT", devRoot.c_str(), 1);
    const SCliResult list = RunCli({"--list-ports"});
    EXPECT_EQ(Count(list.out, devRoot + "/serial/by-id/usb-"), 2u) << list.out;
    const SCliResult result = RunCli({"--all"});
    EXPECT_EQ(result.exitCode, 0) << result.out;
    EXPECT_NE(SummaryRow(result.out, devRoot + "/serial/by-id/usb-one").find("Upgrade completed!"),
              std::string::npos);
    EXPECT_NE(SummaryRow(result.out, devRoot + "/serial/by-id/usb-two").find("Upgrade completed!"),
              std::string::npos);
}

TEST_F(StationTest, OnATerminalEachQuestionNamesItsPortWhileTheOtherRoadsGoOn)
{
    SSimConfig socket;
    // Version 120 leads to the socket road, which asks before it goes on; the second programmer's
    // road has no question.
    socket.firmwareVersion = 120;
    Serve(socket);
    Serve();
    CTerminalProgram station(BuiltProgram("cli/korvel-update"), PortArgs(2));
    ASSERT_TRUE(station.WaitForText(Port(0) + ": Continue? [y/n] ")) << station.Screen();
    // The other road goes on while the question waits.
    ASSERT_TRUE(station.WaitForText("Upgrade completed!")) << station.Screen();
    // Port 0 still waits for this answer, so the completion just seen can only be port 1's.
    station.Type("y\n");
    EXPECT_EQ(station.Wait(), 0) << station.Screen();
    const std::string& screen = station.Screen();
    EXPECT_NE(screen.find("Put PIC 18F252 in ZIP socket and remove ICSP jumper."),
              std::string::npos);
    EXPECT_TRUE(m_programmers[0].model->chip.configured);
    ExpectImageInstalled(*m_programmers[1].model);
}

TEST_F(StationTest, WithNobodyToAskTheSocketRoadIsAnsweredNoAndSaysHowToSayYes)
{
    SSimConfig socket;
    socket.firmwareVersion = 120;
    Serve(socket);
    Serve();
    const SCliResult result = RunCli(PortArgs(2));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("give --yes"), std::string::npos) << result.err;
    EXPECT_NE(result.out.find(
                  Port(0) +
                  ": question: Put PIC 18F252 in ZIP socket and remove ICSP jumper. (answered no)"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(m_programmers[0].model->exchangeCounts.count("dv"), 0u);

    const SCliResult yes = RunCli({"--port", Port(0), "--port", Port(1), "--yes"});
    EXPECT_EQ(yes.exitCode, 0) << yes.out;
    EXPECT_NE(SummaryRow(yes.out, Port(0)).find("socket"), std::string::npos) << yes.out;
    // The socket road's last word is its box: what to do with the chip, not a status text.
    EXPECT_NE(SummaryRow(yes.out, Port(0))
                  .find("Upgrade completed! Remove power and put PIC18F252 in DIL socket."),
              std::string::npos)
        << yes.out;
}

TEST_F(StationTest, OnePressKeepsAReportWhoseTextsAreJsonEscaped)
{
    // A port name with a quote, a backslash and a tab in it: the report must still be JSON.
    const std::string symlinkPath = m_dir.File("odd \"name\\\tport");
    Serve({}, symlinkPath);
    const std::string report = m_dir.File("press.jsonl");
    const SCliResult result = RunCli({"--port", symlinkPath, "--report", report});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const SCliResult check = RunProgram(
        "/usr/bin/python3", {"-c",
                             "import json,sys\n"
                             "events=[json.loads(l) for l in open(sys.argv[1])]\n"
                             "assert all(e['port']==sys.argv[2] for e in events), events[0]\n"
                             "print(' '.join(e['kind'] for e in events if e['kind']!='progress'))\n"
                             "print(events[-1]['result'])",
                             report, symlinkPath});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_EQ(check.OutTextLines(), (TextLines{"status status status end", "completed"}));
}

// A record that cannot be kept: a FIFO nobody reads is refused before anything starts (it used
// to hold the open, and a first SIGTERM with it); a disk that fills up (a file size limit here)
// is said with the system's reason, and a completed road then exits 1, not 0.
class ReportTroubleTest : public StationTest, public testing::WithParamInterface<int> {
protected:
    TextLines Args(const std::string& report)
    {
        TextLines args = PortArgs(std::size_t(GetParam()));
        args.insert(args.end(), {"--yes", "--no-progress", "--report", report});
        return args;
    }
};

TEST_P(ReportTroubleTest, AFifoIsRefusedAtOnceInWords)
{
    for (int i = 0; i < GetParam(); ++i)
        Serve();
    const std::string fifo = m_dir.File("report.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const SCliResult result = RunCli(Args(fifo), "", 20);
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_NE(result.err.find("cannot write the report " + fifo +
                              ": is a FIFO (a named pipe), not a regular file"),
              std::string::npos)
        << result.err;
}

TEST_P(ReportTroubleTest, AFullDiskIsSaidAndTheExitIsNoSuccess)
{
    for (int i = 0; i < GetParam(); ++i)
        Serve();
    const std::string report = m_dir.File("report.jsonl");
    // 4096 bytes the limit (8 blocks of 512), the day's record nearly there already.
    m_dir.Write("report.jsonl", std::string(4090, 'x'));
    TextLines args = {"-c", "trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\"",
                      BuiltProgram("cli/korvel-update")};
    for (const std::string& arg : Args(report))
        args.push_back(arg);
    const SCliResult result = RunProgram("/bin/sh", args);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("korvel-update: the report " + report +
                              " could not be written: File too large"),
              std::string::npos)
        << result.err;
    for (const SProgrammer& programmer : m_programmers)
        ExpectImageInstalled(*programmer.model);
}

// One press, and a station of two.
INSTANTIATE_TEST_SUITE_P(OnePressAndAStation, ReportTroubleTest, testing::Values(1, 2));
