// korvel-update stopped by the user in the middle of a road, against the programmer model on a
// pseudo-terminal: it ends at the exchange boundary with one line that says where it stood and
// what to do, exits 130, leaves every frame whole, and the next press completes.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "image/firmware_image.h"
#include "serial/traced_port.h"
#include "services/window_texts.h"
#include "sim/programmer_model.h"
#include "sim/pty_host.h"
#include "station/road_event.h"
#include "tests/cli/cli_end_to_end_fixture.h"
#include "tests/cli/terminal_program.h"
#include "tests/support/cli_run.h"
#include "update/update_procedure.h"

namespace {

using TextLines = std::vector<std::string>;

struct SStopCase {
    const char* name;
    int signal;
    unsigned firmwareVersion;   // 120 and lower: the socket road
    const char* exchange;       // the signal goes out as the programmer answers this one
    int index;
    TextLines output;   // stdout and stderr together, in order
};

class StopRequestTest : public CliEndToEndTest, public testing::WithParamInterface<SStopCase> {};

TextLines TextLinesOf(const std::string& text)
{
    SCliResult split;
    split.out = text;
    return split.OutTextLines();
}

// What a press writes to stdout and stderr together: `lines`, after the line on the
// demonstration image when the build carries it, which comes before anything of the press.
TextLines PressOutput(TextLines lines)
{
    if (FirmwareBuildInfo().isDemonstration)
        lines.insert(lines.begin(), kDemonstrationImageText);
    return lines;
}

constexpr char kBootloaderLeft[] =
    "the programmer waits in its bootloader; run korvel-update again to finish.";
constexpr char kSocketLeft[] =
    "the chip in the ZIP socket is not finished and the programmer itself is unchanged; run "
    "korvel-update again to program the chip from the start.";

}   // namespace

TEST_P(StopRequestTest, EndsAtTheExchangeBoundaryWithOneLine)
{
    const SStopCase& c = GetParam();
    SSimConfig config;
    config.firmwareVersion = c.firmwareVersion;
    Serve(config);
    const std::string tracePath = m_dir.File("wire.trace");
    std::unique_ptr<CBackgroundProgram> press;
    std::atomic<bool> signalled{false};
    std::atomic<CBackgroundProgram*> started{nullptr};   // set once the press is under way
    std::atomic<bool> ended{false};
    std::atomic<bool> released{false};   // the hold is over: the hook may be replaced
    // The programmer holds its reply to that exchange until the press has ended, and then drops
    // it: however late the signal arrives, the press is still waiting on that exchange.
    m_model->onExchange = [&](const std::string& exchange, int index) {
        if (!signalled && exchange == c.exchange && index == c.index) {
            signalled = true;
            while (!started.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            started.load()->Signal(c.signal);
            for (int waited = 0; !ended.load() && waited < 30000; waited += 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            m_model->DropReply();
            released.store(true);
        }
    };
    press = std::make_unique<CBackgroundProgram>(
        BuiltProgram("cli/korvel-update"),
        TextLines{"--port", Port(), "--yes", "--trace", tracePath});
    started.store(press.get());
    EXPECT_EQ(press->Wait(), 130);
    ended.store(true);
    while (signalled && !released.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(TextLinesOf(press->Output()), PressOutput(c.output))
        << "no error box or status text blames the line";

    // Every transfer in the trace crossed the line whole, but for the held reply that the stop
    // cut (it came back with nothing); the trace ends on the same line.
    std::ifstream trace(tracePath);
    std::string line;
    std::string last;
    std::vector<std::pair<SWireTraceEntry, std::string>> transfers;
    while (std::getline(trace, line)) {
        last = line;
        SWireTraceEntry entry;
        if (ParseWireTraceEntry(line, &entry))
            transfers.emplace_back(entry, line);
    }
    ASSERT_FALSE(transfers.empty());
    const SWireTraceEntry cut = transfers.back().first;
    EXPECT_EQ(cut.direction, '<') << transfers.back().second;
    EXPECT_EQ(cut.result, 0) << transfers.back().second;
    transfers.pop_back();
    for (const auto& [entry, text] : transfers)
        EXPECT_EQ(entry.result, entry.requested) << text;
    EXPECT_NE(last.find("# " + c.output.back()), std::string::npos) << last;

    // The line and the programmer are free, and a press finishes the job.
    m_model->onExchange = nullptr;
    const SCliResult again = RunCli({"--port", Port(), "--yes"});
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
}

INSTANTIATE_TEST_SUITE_P(
    Signals, StopRequestTest,
    testing::Values(
        SStopCase{
            "CtrlCInTheProgramMemoryWrite",
            SIGINT,
            130,
            "flash-write",
            100,
            {"Connecting....", "Upgrading.... please wait!",
             std::string("Stopped by Ctrl-C during the program memory write: ") + kBootloaderLeft}},
        SStopCase{"TermInTheEepromVerify",
                  SIGTERM,
                  130,
                  "eeprom-verify",
                  1,
                  {"Connecting....", "Upgrading.... please wait!",
                   std::string("Stopped by SIGTERM during the EEPROM verify: ") + kBootloaderLeft}},
        SStopCase{"HangUpWhileConnecting",
                  SIGHUP,
                  130,
                  "probe",
                  0,
                  {"Connecting....",
                   "Stopped by SIGHUP (the terminal closed) while connecting: nothing "
                   "was written to the programmer; run korvel-update again."}},
        SStopCase{
            "CtrlCOnTheSocketRoad",
            SIGINT,
            120,
            "Q-block",
            40,
            {"Connecting....", "Put PIC 18F252 in ZIP socket and remove ICSP jumper.",
             "Upgrading.... please wait!",
             std::string("Stopped by Ctrl-C during the program memory write: ") + kSocketLeft}}),
    [](const testing::TestParamInfo<SStopCase>& info) { return std::string(info.param.name); });

// A first Ctrl-C while the programmer says nothing: the reply is not waited for to its 5 s
// timeout (the stop wakes the wait, which ends within a tenth of a second).
TEST_F(CliEndToEndTest, StopDuringASilentReplyEndsWithoutWaitingOutTheTimeout)
{
    SSimConfig config;
    SFaultRule silentVersion;
    silentVersion.exchange = "sv";
    config.faults.push_back(silentVersion);
    Serve(config);
    std::unique_ptr<CBackgroundProgram> press;
    std::atomic<bool> signalled{false};
    std::chrono::steady_clock::time_point signalledAt;
    m_model->onExchange = [&](const std::string& exchange, int) {
        if (exchange == "sv" && !signalled.exchange(true)) {
            signalledAt = std::chrono::steady_clock::now();
            press->Signal(SIGINT);
        }
    };
    press = std::make_unique<CBackgroundProgram>(BuiltProgram("cli/korvel-update"),
                                                 TextLines{"--port", Port()});
    EXPECT_EQ(press->Wait(), 130);
    ASSERT_TRUE(signalled.load());
    EXPECT_LT(std::chrono::steady_clock::now() - signalledAt,
              std::chrono::milliseconds(kReplyTimeoutMs) - std::chrono::seconds(1))
        << "it waited out the reply timeout";
    const TextLines output = TextLinesOf(press->Output());
    ASSERT_FALSE(output.empty());
    EXPECT_EQ(output.back().rfind("Stopped by Ctrl-C", 0), 0u) << output.back();
}

namespace {

struct SAtOnceCase {
    const char* name;
    int first;
    int second;         // 0: the first one ends it
    int exitCode;       // -1: ended by the signal itself
    const char* line;   // the line it ends with
};

}   // namespace

class EndAtOnceTest : public CliEndToEndTest, public testing::WithParamInterface<SAtOnceCase> {};

// The end that does not wait for the exchange boundary, in the middle of the bootloader entry
// (the port raw at 19200 and exclusive, the updater in its half-second pause): the port is put
// back as it was found and is not left exclusive, and one line says what happened.
TEST_P(EndAtOnceTest, PutsThePortBackAndClearsItsExclusiveFlag)
{
    const SAtOnceCase& c = GetParam();
    SSimConfig config;
    config.firmwareVersion = 125;   // an entry without the challenge, then the pause
    Serve(config);
    SetAnotherProgramsSettings(Port());
    const SPortState found = PortStateOf(Port());
    ASSERT_EQ(found.exclusive, 0);
    const rlimit noCore{0, 0};
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);   // Ctrl-\ leaves no core file behind

    std::unique_ptr<CBackgroundProgram> press;
    std::atomic<bool> signalled{false};
    m_model->onExchange = [&](const std::string& exchange, int) {
        if (exchange == "entry" && !signalled.exchange(true))
            press->Signal(c.first);
    };
    press = std::make_unique<CBackgroundProgram>(BuiltProgram("cli/korvel-update"),
                                                 TextLines{"--port", Port(), "--yes"});
    for (int waited = 0; !signalled.load() && waited < 20000; waited += 5)
        ::usleep(5000);
    ASSERT_TRUE(signalled.load());
    if (c.second != 0) {
        ::usleep(150000);   // inside the pause after the entry
        press->Signal(c.second);
    }
    EXPECT_EQ(press->Wait(), c.exitCode);
    m_model->onExchange = nullptr;
    EXPECT_NE(press->Output().find(c.line), std::string::npos) << press->Output();

    ExpectPortAsFound(Port(), found);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndAtOnceTest,
    testing::Values(SAtOnceCase{"SecondCtrlC", SIGINT, SIGINT, 130,
                                "Ended at once by a second Ctrl-C: the update did not complete; "
                                "the port's settings are put back. Run korvel-update again.\n"},
                    SAtOnceCase{"CtrlCThenSigterm", SIGINT, SIGTERM, 130,
                                "Ended at once by a second SIGTERM: "},
                    SAtOnceCase{"CtrlBackslash", SIGQUIT, 0, -1,
                                "Ended at once by Ctrl-\\ (SIGQUIT): the update did not complete"}),
    [](const testing::TestParamInfo<SAtOnceCase>& info) { return std::string(info.param.name); });

TEST_F(CliEndToEndTest, CtrlCAtTheQuestionAnswersNoAndEndsAtOnce)
{
    SSimConfig config;
    config.firmwareVersion = 120;
    Serve(config);
    CTerminalProgram press(BuiltProgram("cli/korvel-update"), {"--port", Port()});
    ASSERT_TRUE(press.WaitForText("Continue? [y/n] ")) << press.Screen();
    press.Signal(SIGINT);
    EXPECT_EQ(press.Wait(5000), 130) << press.Screen();
    EXPECT_NE(press.Screen().find("Continue? [y/n] \r\nStopped by Ctrl-C at the question about the "
                                  "ZIP socket: nothing was started"),
              std::string::npos)
        << press.Screen();
    EXPECT_EQ(m_model->exchangeCounts.count("dv"), 0u) << "no chip is programmed unasked";
}

TEST_F(CliEndToEndTest, StopOnATerminalEndsTheProgressLineFirst)
{
    Serve({});
    std::unique_ptr<CTerminalProgram> press;
    std::atomic<bool> signalled{false};
    m_model->onExchange = [&](const std::string& exchange, int index) {
        if (exchange == "flash-write" && index == 100 && !signalled.exchange(true))
            press->Signal(SIGINT);
    };
    press = std::make_unique<CTerminalProgram>(BuiltProgram("cli/korvel-update"),
                                               TextLines{"--port", Port(), "--yes"});
    EXPECT_EQ(press->Wait(), 130);
    m_model->onExchange = nullptr;
    const std::string& screen = press->Screen();
    const std::size_t stopped = screen.find("Stopped by Ctrl-C");
    ASSERT_NE(stopped, std::string::npos) << screen;
    EXPECT_NE(screen.rfind('%', stopped), std::string::npos) << "a progress line was drawn";
    EXPECT_EQ(screen.substr(stopped - 4, 4), "\r\x1B[K") << "the bar's line is cleared first";
    EXPECT_EQ(screen.substr(screen.size() - 2), "\r\n") << "the prompt starts on a line of its own";
}

namespace {

struct SOrderCase {
    const char* name;
    const char* exchange;   // the station's order comes while this reply is held
    int index;
    const char* line;   // the line on where the road stood
};

// A pipe whose ends close with the object.
struct SPipe {
    SPipe() { EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0); }
    ~SPipe()
    {
        for (const int end : ends)
            if (end >= 0)
                ::close(end);
    }
    void CloseWriteEnd()
    {
        ::close(ends[1]);
        ends[1] = -1;
    }
    int ends[2] = {-1, -1};
};

}   // namespace

class StationOrderTest : public CliEndToEndTest, public testing::WithParamInterface<SOrderCase> {};

// A road's own process as a station runs it (its orders on stdin, its events on a pipe), told
// to stop while the programmer holds the reply it waits for: the stop cuts that wait, as a
// Ctrl-C does, and the road ends as stopped where it stood. The reply is held until the road
// has ended, so no reply can end the wait in its place.
TEST_P(StationOrderTest, StopsTheRoadWhileAReplyIsDue)
{
    const SOrderCase& c = GetParam();
    Serve({});
    SPipe orders, events;
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    bool ordered = false;
    m_model->onExchange = [&](const std::string& exchange, int index) {
        if (ordered || exchange != c.exchange || index != c.index)
            return;
        ordered = true;
        constexpr char kOrder[] = "stop Ctrl-C\n";
        EXPECT_EQ(::write(orders.ends[1], kOrder, sizeof kOrder - 1), ssize_t(sizeof kOrder - 1));
        std::unique_lock<std::mutex> lock(mutex);
        // The bound only keeps a broken road from hanging the suite.
        changed.wait_for(lock, std::chrono::minutes(1), [&] { return ended; });
    };
    CBackgroundProgram road(
        BuiltProgram("cli/korvel-update"),
        TextLines{"--port", Port(), "--yes", "--no-progress", "--events-fd", "3"}, events.ends[1],
        orders.ends[0]);
    events.CloseWriteEnd();
    const int exitCode = road.Wait();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ended = true;
    }
    changed.notify_all();
    EXPECT_EQ(exitCode, 130) << road.Output();
    EXPECT_TRUE(ordered);

    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(events.ends[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    std::optional<SRoadEvent> end;
    for (const std::string& line : TextLinesOf(text))
        if (const auto event = ParseRoadEvent(line); event && event->kind == ERoadEventKind::kEnd)
            end = event;
    ASSERT_TRUE(end.has_value()) << text;
    EXPECT_EQ(end->result, ERoadResult::kStopped) << text;
    EXPECT_EQ(end->text, c.line);
    m_model->onExchange = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    HeldReplies, StationOrderTest,
    testing::Values(SOrderCase{"WhileConnecting", "sv", 0,
                               "Stopped by Ctrl-C while connecting: nothing was written to the "
                               "programmer; run korvel-update again."},
                    SOrderCase{"InTheProgramMemoryWrite", "flash-write", 100,
                               "Stopped by Ctrl-C during the program memory write: "
                               "the programmer waits in its bootloader; run korvel-update again "
                               "to finish."}),
    [](const testing::TestParamInfo<SOrderCase>& info) { return std::string(info.param.name); });

// `nohup korvel-update ... &`: the terminal that closes sends SIGHUP, which nohup had ignored
// before the program started; it stays ignored, and the road goes on to its end.
TEST_F(CliEndToEndTest, AHangUpIgnoredAtTheStartStaysIgnored)
{
    Serve({});
    std::unique_ptr<CBackgroundProgram> press;
    std::atomic<bool> signalled{false};
    m_model->onExchange = [&](const std::string& exchange, int index) {
        if (exchange == "flash-write" && index == 100 && !signalled.exchange(true))
            press->Signal(SIGHUP);
    };
    press = std::make_unique<CBackgroundProgram>(
        "/usr/bin/nohup", TextLines{BuiltProgram("cli/korvel-update"), "--port", Port(), "--yes"});
    EXPECT_EQ(press->Wait(), 0) << press->Output();
    m_model->onExchange = nullptr;
    EXPECT_TRUE(signalled.load());
    EXPECT_NE(press->Output().find("Upgrade completed!"), std::string::npos) << press->Output();
}
