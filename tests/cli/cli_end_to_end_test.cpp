// korvel-update as a user runs it, against the programmer model on a pseudo-terminal: the line
// contract (status texts on stdout, boxes on stderr), exit codes, the wire trace, the progress
// bar, and the reasons given for a port that will not open.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>

#include <gtest/gtest.h>

#include "image/firmware_image.h"
#include "serial/traced_port.h"
#include "services/failure_meanings.h"
#include "settings/settings_file.h"
#include "sim/programmer_model.h"
#include "sim/pty_host.h"
#include "tests/cli/cli_end_to_end_fixture.h"
#include "tests/cli/terminal_program.h"
#include "tests/support/cli_run.h"
#include "tests/support/device_holder.h"
#include "tests/support/fault_rule.h"
#include "tests/support/scratch_folder.h"

namespace {

using TextLines = std::vector<std::string>;

}   // namespace

// The default model is taken down the bootloader road to its end. Both streams are compared whole,
// so an extra line on either one fails the test.
TEST_F(CliEndToEndTest, BootloaderRoadPrintsStatusLinesAndExitsZero)
{
    Serve({});
    const SCliResult result = RunCli({"--port", Port()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.OutTextLines(),
              (TextLines{"Connecting....", "Upgrading.... please wait!", "Upgrade completed!"}));
    EXPECT_EQ(result.err, "") << "no box, and no progress bar when stderr is not a terminal";
}

// An exhausted programmer is turned away before any upgrade, so the "Upgrading" text must not
// appear. The closing words are a status text and belong on stdout. A press exits 1 here, where
// --check exits 0 for the same state.
TEST_F(CliEndToEndTest, EndsOtherwiseWithExitOne)
{
    SSimConfig config;
    config.state = ESimState::kExhausted;
    Serve(config);
    const SCliResult result = RunCli({"--port", Port()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.OutTextLines(),
              (TextLines{"Connecting....",
                         "Device could not be updated any more! Max update num reached!"}));
}

TEST_F(CliEndToEndTest, NoToTheQuestionEndsAfterConnecting)
{
    SSimConfig config;
    // Firmware 120 leads to the socket road, which is the one that asks a question first.
    config.firmwareVersion = 120;
    Serve(config);
    const SCliResult result = RunCli({"--port", Port(), "--no"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.OutTextLines(), TextLines{"Connecting...."});
    // One line for the box and one for the summary. The summary is matched only at its start, so
    // more words may follow the meaning.
    ASSERT_EQ(result.ErrTextLines().size(), 2u);
    EXPECT_EQ(result.ErrTextLines().front(), kDeclinedSocketRoad.text);
    EXPECT_EQ(result.ErrTextLines().back().find(kDeclinedSocketRoad.meaning), 0u)
        << "the summary says that nothing was started";
}

// With neither --yes nor --no and no one at stdin, the question must be taken as declined instead
// of waiting or going ahead.
TEST_F(CliEndToEndTest, NobodyToAskMeansNo)
{
    SSimConfig config;
    config.firmwareVersion = 120;
    Serve(config);
    const SCliResult result = RunCli({"--port", Port()});   // stdin is /dev/null
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.OutTextLines(), TextLines{"Connecting...."});
    // No "dv" exchange was counted, so the socket road was not begun.
    EXPECT_EQ(m_model->exchangeCounts.count("dv"), 0u);
    EXPECT_NE(result.err.find(
                  "answered No. With the blank chip in the ZIP socket, run again with --yes."),
              std::string::npos)
        << "says how to answer Yes\n"
        << result.err;
}

TEST_F(CliEndToEndTest, PortComesFromTheSettingsFileOfTheWorkingDirectory)
{
    SSimConfig config;
    config.state = ESimState::kExhausted;
    Serve(config);
    // The temporary stream is destroyed at the end of this statement, which writes out and closes
    // the file before the program starts and reads it.
    std::ofstream(m_dir.File("firmware_updater.ini")) << "COM_PORT=" << Port();
    // No --port is given; the second argument is the directory the program runs in, where it has
    // to find the settings file.
    const SCliResult result = RunCli({}, m_dir.Path());
    EXPECT_EQ(result.err.find(kSettingsDefaultText), std::string::npos) << result.err;
    // Only the exhausted model gives this ending, so it shows that the port named in the file was
    // really the one used.
    EXPECT_EQ(result.OutTextLines().back(),
              "Device could not be updated any more! Max update num reached!");
}

TEST_F(CliEndToEndTest, TraceRecordsEveryExchangeOfTheRoad)
{
    Serve({});
    const std::string tracePath = m_dir.File("wire.trace");
    const SCliResult result = RunCli({"--port", Port(), "--trace", tracePath});
    // The counts below hold only for a road that ran to its end, so a failed press stops the test
    // here.
    ASSERT_EQ(result.exitCode, 0) << result.err;

    std::ifstream trace(tracePath);
    std::string line;
    std::map<std::pair<char, std::int32_t>, int> counts;   // (direction, size) -> transfers
    std::map<std::uint8_t, int> frames;                    // first byte of each write
    double last = 0;
    // The reset pulse's two edges come first, as notes: the pseudo-terminal has no DTR signal.
    for (const char* edge : {"# DTR off (the port refused)", "# DTR on (the port refused)"}) {
        // Both notes are read off before the loop, because the loop demands that every line it
        // sees parses as a transfer.
        ASSERT_TRUE(std::getline(trace, line));
        EXPECT_NE(line.find(edge), std::string::npos) << line;
    }
    while (std::getline(trace, line)) {
        SWireTraceEntry entry;
        ASSERT_TRUE(ParseWireTraceEntry(line, &entry)) << line;
        EXPECT_GE(entry.seconds, last) << "timestamps are monotonic";
        last = entry.seconds;
        // Every read and write moved the full number of bytes asked for; a short read that was
        // made up for later would show here.
        EXPECT_EQ(entry.result, entry.requested) << line;
        ++counts[{entry.direction, entry.requested}];
        if (entry.direction == '>')
            ++frames[entry.bytes.at(0)];
    }
    // Program memory is written from 0x200 up to 0x8000 in blocks of 64 bytes: (32768 - 512) / 64
    // = 504. The EEPROM area of 256 bytes gives 256 / 64 = 4 in the same way.
    EXPECT_EQ(frames[0xEB], 504);   // program write frames
    EXPECT_EQ(frames[0xFB], 504);   // program verify requests
    EXPECT_EQ(frames[0xEA], 4);
    EXPECT_EQ(frames[0xFA], 4);
    EXPECT_EQ(frames[0xE7], 1);
    // 504 program blocks and 4 EEPROM blocks make 508 write frames, and as many verify replies of
    // 64 data bytes plus 2 trailing ones. Bootloader 181 would answer with 65 bytes. The inner
    // parentheses are needed because the macro would split its arguments at the comma inside the
    // braces.
    EXPECT_EQ((counts[{'>', 69}]), 508);
    EXPECT_EQ((counts[{'<', 66}]), 508);   // verify replies of bootloader 180
}

namespace {

// One way for a port to be unusable, with fragments of the explanation it must get. The status
// text is the same for all of them, so only stderr tells them apart.
struct SPortMessageCase {
    const char* name;
    std::vector<std::string> args;   // "$DIR/" stands for the test's own folder
    const char* settingsFile;        // what firmware_updater.ini holds; null for no file
    std::vector<std::string> said;   // each in the one line on stderr
};

// No programmer is served: each case fails before there is anything to talk to, so the plain
// parameterized base is enough.
class CliPortMessageTest : public testing::TestWithParam<SPortMessageCase> {};

}   // namespace

TEST_P(CliPortMessageTest, OneLineSaysWhyBesideTheStatusText)
{
    const SPortMessageCase& c = GetParam();
    CScratchFolder dir;
    // An existing file that is no terminal. It is made for every case, but only NotATerminal names
    // it.
    std::ofstream(dir.File("plain")) << "not a port";
    if (c.settingsFile)
        std::ofstream(dir.File(kSettingsFileName)) << c.settingsFile;
    std::vector<std::string> args = c.args;
    // The table is built before the scratch folder exists, so its path is filled in here. "$DIR/"
    // is five characters long: "$DIR/plain" loses them and "plain" becomes a path in the folder.
    for (std::string& arg : args)
        if (arg.rfind("$DIR/", 0) == 0)
            arg = dir.File(arg.substr(5));
    args.insert(args.end(), {"--trace", dir.File("wire.trace")});
    const SCliResult result = RunCli(args, dir.Path());
    EXPECT_EQ(result.exitCode, 1);
    // Whatever the cause, stdout carries the same two status lines; the cause itself goes to
    // stderr.
    EXPECT_EQ(result.OutTextLines(), (TextLines{"Connecting....", "Communication error 2!"}));
    // Without --port, a line first says which settings file gave the port.
    const bool fromSettings =
        std::none_of(c.args.begin(), c.args.end(),
                     [](const std::string& arg) { return arg.rfind("--port", 0) == 0; });
    // Fatal, because the lines are indexed below. The exact count also proves that a newline
    // inside a port name did not break the message in two.
    ASSERT_EQ(result.ErrTextLines().size(), fromSettings ? 2u : 1u) << result.err;
    if (fromSettings) {
        EXPECT_EQ(result.ErrTextLines()[0], "Settings file: " + dir.File(kSettingsFileName));
    }
    for (const std::string& words : c.said)
        EXPECT_NE(result.err.find(words), std::string::npos) << result.err;

    // The trace says it too, as its last line.
    std::ifstream trace(dir.File("wire.trace"));
    std::string line;
    std::string last;
    while (std::getline(trace, line))
        last = line;
    // Searched for within the line, so whatever stands ahead of the "#" is not pinned down.
    EXPECT_NE(last.find("# " + result.ErrTextLines().back()), std::string::npos) << last;
}

// ControlCharactersEscaped passes a real newline and a real escape byte and expects both spelled
// out as text, so that a port name can neither start a new line nor control the terminal.
// SettingsFileNamesNoPort is the one row without --port, hence the one with two lines on stderr.
INSTANTIATE_TEST_SUITE_P(
    Ports, CliPortMessageTest,
    testing::Values(
        SPortMessageCase{"Missing",
                         {"--port", "/nonexistent/ttyKORVEL"},
                         nullptr,
                         {"No such file or directory", "--list-ports"}},
        SPortMessageCase{"NotATerminal", {"--port", "$DIR/plain"}, nullptr, {"not a serial port"}},
        SPortMessageCase{
            "StepsOutOfDev", {"--port", "../etc/passwd"}, nullptr, {"steps out of /dev/"}},
        SPortMessageCase{"ControlCharactersEscaped",
                         {"--port", "/nonexistent/tty\nKORVEL\x1b[2J"},
                         nullptr,
                         {"/nonexistent/tty\\nKORVEL\\x1B[2J"}},
        SPortMessageCase{
            "SettingsFileNamesNoPort", {}, "COM_PORT=", {"firmware_updater.ini names no port"}}),
    [](const testing::TestParamInfo<SPortMessageCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, which is why the
        // table uses single words.
        return std::string(info.param.name);
    });

// An unknown option, an option without its value, and two that contradict each other. Empty stdout
// shows that the press was not begun, as its first act is to print "Connecting....".
TEST(CliUsageTest, BadUsageExitsTwoWithOneLineAndWhereTheHelpIs)
{
    for (const TextLines& args :
         {TextLines{"--bogus"}, TextLines{"--port"}, TextLines{"--yes", "--no"}}) {
        const SCliResult result = RunCli(args);
        EXPECT_EQ(result.exitCode, 2);
        ASSERT_EQ(result.ErrTextLines().size(), 2u) << result.err;
        EXPECT_EQ(result.ErrTextLines()[0].rfind("korvel-update: ", 0), 0u) << result.err;
        EXPECT_EQ(result.ErrTextLines()[1], "Try 'korvel-update --help'.");
        EXPECT_EQ(result.out, "");
    }
}

// Every short option korvel-update takes is one its --help shows, beside its long name.
TEST(CliUsageTest, HelpShowsEveryShortOption)
{
    const std::string help = RunCli({"--help"}).out;
    // This list is kept by hand: a short option added to the program is covered only once it is
    // added here too.
    for (const char* option :
         {"-p, --port", "-y, --yes", "-n, --no", "-V, --version", "-h, --help"})
        EXPECT_NE(help.find(option), std::string::npos) << option << "\n" << help;
    EXPECT_EQ(RunCli({"-h"}).out, help);
    EXPECT_EQ(RunCli({"-V"}).out, RunCli({"--version"}).out);
}

// A build with the demonstration image says so on stderr before the press, one line; a
// release says nothing of it.
TEST_F(CliEndToEndTest, DemonstrationBuildSaysSoBeforeThePress)
{
    Serve({});
    const SCliResult result = RunCli({"--port", Port()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The expected count comes from the build's own information, so the same test holds for a
    // release and for a demonstration build.
    EXPECT_EQ(result.demonstrationNotices, FirmwareBuildInfo().isDemonstration ? 1 : 0);
    EXPECT_EQ(RunCli({"--version"}).demonstrationNotices, 0) << "no press, no line";
}

TEST(CliUsageTest, HelpNamesThisPlatformsPortsAndEveryExitStatus)
{
    const SCliResult result = RunCli({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    for (const char* words : {"/dev/ttyUSB0", "SIGTERM", "0 the update completed", "1 it did not",
                              "2 bad usage", "130 stopped by the user"})
        EXPECT_NE(result.out.find(words), std::string::npos) << words << "\n" << result.out;
}

// Where a person reads what the program does, a demonstration build says what it carries.
TEST(CliUsageTest, HelpOfADemonstrationBuildSaysItCarriesTheDemonstrationImage)
{
    const std::string help = RunCli({"--help"}).out;
    const bool demonstration = FirmwareBuildInfo().isDemonstration;
    // Compares two booleans, so it checks both directions: the sentence must be there in a
    // demonstration build and absent from any other.
    EXPECT_EQ(help.find("carries a demonstration image, not KORVEL firmware") != std::string::npos,
              demonstration)
        << help;
    if (demonstration) {
        EXPECT_EQ(help.find("release"), std::string::npos) << help;
    }
}

TEST(CliUsageTest, VersionNamesTheCarriedFirmware)
{
    const SCliResult result = RunCli({"--version"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.out.find(FirmwareBuildInfo().sourceFile), std::string::npos) << result.out;
    char crc[16];
    // Eight digits with leading zeros, so that a checksum of 0x1A2B is looked for as 00001A2B.
    // With the terminating zero that takes 9 of the 16 characters.
    std::snprintf(crc, sizeof crc, "%08X", unsigned(FirmwareBuildInfo().imageCrc32));
    EXPECT_NE(result.out.find(crc), std::string::npos) << result.out;
}

namespace {

struct SBarCase {
    const char* name;
    unsigned firmwareVersion;          // 120 and lower: the socket road
    std::vector<std::string> phases;   // every phase the bar names, in the order it names them
};

// Adds the parameter to the serving fixture through the interface class, because the fixture
// already has testing::Test as its base.
class CliProgressBarTest : public CliEndToEndTest, public testing::WithParamInterface<SBarCase> {};

}   // namespace

// One figure for the whole road: it never starts again when a phase does.
TEST_P(CliProgressBarTest, ShowsTheWholeRoadWhenStderrIsATerminal)
{
    SSimConfig config;
    config.firmwareVersion = GetParam().firmwareVersion;
    Serve(config);
    // Run on a terminal instead of through RunCli, as the bar is not drawn when stderr is
    // something else. With --yes the socket road's question does not hold up the run.
    CTerminalProgram press(BuiltProgram("cli/korvel-update"), {"--port", Port(), "--yes"});
    EXPECT_EQ(press.Wait(), 0);
    const std::string& shown = press.Screen();

    // "[####....]  37% program memory write    187/504  0:24 left"
    const std::regex drawn(R"(\] +(\d+)% (\S.*?) +\d+/\d+ +(--:--|\d+:\d\d) left)");
    std::vector<std::string> phases;
    int last = 0;
    int draws = 0;
    // In the sample line, group 1 takes 37 and group 2 takes "program memory write": the lazy
    // match ends at the spaces before 187/504. A dot does not match a line break or carriage
    // return, so no match runs from one drawing into the next.
    for (auto it = std::sregex_iterator(shown.begin(), shown.end(), drawn);
         it != std::sregex_iterator(); ++it) {
        const int percent = std::stoi((*it)[1]);
        EXPECT_GE(percent, last) << (*it)[0];
        last = percent;
        ++draws;
        // Successive drawings of one phase count once. A phase that came back after another would
        // be listed again and fail the comparison.
        if (phases.empty() || phases.back() != (*it)[2])
            phases.push_back((*it)[2]);
    }
    // Without this a screen on which nothing matched would pass through the loop with no check
    // made at all.
    EXPECT_GT(draws, 1) << shown.substr(0, 400);
    EXPECT_EQ(last, 100);
    EXPECT_EQ(phases, GetParam().phases);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, CliProgressBarTest,
    testing::Values(SBarCase{"BootloaderRoad",
                             130,
                             {"program memory write", "program memory verify", "EEPROM write",
                              "EEPROM verify"}},
                    SBarCase{"SocketRoad",
                             120,
                             {"program memory write", "program memory verify", "EEPROM write",
                              "EEPROM verify", "configuration"}}),
    [](const testing::TestParamInfo<SBarCase>& info) { return std::string(info.param.name); });

// The test itself holds the port, so the process to be named is its own.
TEST_F(CliEndToEndTest, BusyPortNamesTheProcessThatHoldsIt)
{
    Serve({});
    const int holder = ::open(Port().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // A flock lock belongs to one open of the file, so the program's separate open of the same
    // port runs into it. LOCK_NB makes the test fail at once, not hang, if the lock is already
    // taken.
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    // Must run while the holder is still open, since closing the descriptor gives up the lock.
    const SCliResult result = RunCli({"--port", Port()});
    ::close(holder);
    EXPECT_EQ(result.OutTextLines(), (TextLines{"Connecting....", "Communication error 2!"}));
    EXPECT_NE(result.err.find("in use by another program (process " + std::to_string(::getpid())),
              std::string::npos)
        << result.err;
    EXPECT_EQ(m_model->exchangeCounts.count("probe"), 0u) << "the holder's line is left alone";
}

// A second reader without a lock (ModemManager probing a new adapter, a forgotten terminal
// program) is named before the road starts; the road goes on. The pty host serving the line is
// no other reader.
TEST_F(CliEndToEndTest, AnotherProgramWithThePortOpenIsNamedBeforeTheRoad)
{
    Serve({});
    CDeviceHolder modemManager = CDeviceHolder::Opening(Port(), "ModemManager");
    // The holder is a process of its own; starting the press before it has the port open could let
    // the program look too early and find nobody.
    ASSERT_TRUE(modemManager.Ready());
    const SCliResult result = RunCli({"--port", Port()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.ErrTextLines(),
              TextLines{"ModemManager (process " + std::to_string(modemManager.Pid()) +
                        ") also has " + Port() +
                        " open: it can take the programmer's replies. Stop it or "
                        "tell it to ignore this adapter."});
}

TEST_F(CliEndToEndTest, AReaderThatTakesTheRepliesIsNamedAgainWhenTheRoadFails)
{
    Serve({});
    // Unlike the holder in the test before, this one also reads. A byte read from a terminal by
    // one process is gone for the others, so the programmer's replies go missing and the press
    // fails.
    CDeviceHolder reader = CDeviceHolder::Reading(Port(), "cat");
    ASSERT_TRUE(reader.Ready());
    const SCliResult result = RunCli({"--port", Port()});
    EXPECT_EQ(result.exitCode, 1) << result.out;
    const std::string named =
        "cat (process " + std::to_string(reader.Pid()) + ") also has " + Port() +
        " open: it can take the programmer's replies. Stop it or tell it to ignore this adapter.";
    ASSERT_FALSE(result.ErrTextLines().empty());
    // The warning comes first, before the failure it may explain, and the last line has to repeat
    // it at its end.
    EXPECT_EQ(result.ErrTextLines().front(), named);
    const std::string summary = result.ErrTextLines().back();
    // Strictly longer, so the summary must have words of its own ahead of the repeated sentence.
    EXPECT_GT(summary.size(), named.size());
    EXPECT_EQ(summary.substr(summary.size() - named.size()), named) << summary;
}

TEST_F(CliEndToEndTest, PressAfterAnAbandonedStreamStartsClean)
{
    // A failed verify leaves the programmer streaming the rest of the chip into the line; the
    // next press must not read that as the answer to its state probe.
    SSimConfig config;
    config.firmwareVersion = 120;
    // Without a trailing "+" the rule hits one exchange and not those after it, so the second
    // press, served by the same model, can succeed.
    config.faults.push_back(FaultRule("corrupt@T-block:3"));
    Serve(config);

    const SCliResult failed = RunCli({"--port", Port(), "--yes"});
    EXPECT_EQ(failed.OutTextLines().back(), "Communication error 7!");
    const SCliResult again = RunCli({"--port", Port(), "--yes"});
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
    // The socket road closes with this status, not with the bootloader road's "Upgrade
    // completed!".
    EXPECT_EQ(again.OutTextLines().back(), "Current operation");
}
