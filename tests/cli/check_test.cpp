// korvel-update --check against the programmer model on a pseudo-terminal: each state a
// programmer can be in, the line that says what a press would do, the exit status, the record's
// end, and on the wire nothing but the queries a press opens with.

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "serial/traced_port.h"
#include "sim/programmer_model.h"
#include "station/road_event.h"
#include "tests/cli/cli_end_to_end_fixture.h"
#include "tests/support/cli_run.h"
#include "tests/support/served_programmer.h"

namespace {

using TextLines = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// The state probe opens every row of the table. An exhausted programmer and a silent one get
// nothing after it, so their expected wire traffic is this one byte.
const Bytes kProbe = {0xEE};
// Follows the probe when the programmer runs its firmware. The carriage return belongs to the
// request, so the byte-for-byte comparison of the trace covers it as well.
const Bytes kVersionQuery = {'S', 'V', '\r'};
// Takes the place of the version query when the probe finds the bootloader; no row expects both.
const Bytes kBootloaderQuery = {0xE5};

// The first three values after the name set up the model and the rest is what must come out. A
// configured version is not always asked for: InItsBootloader sets firmware 130, yet its record
// must hold firmware 0, because only the bootloader query went out.
struct SCheckCase {
    const char* name;
    ESimState state;
    unsigned firmwareVersion;
    const char* bootloaderVersion;
    std::vector<Bytes> sent;   // every request on the wire, in order
    const char* line;          // the check's last line on stdout
    // Says whether the check got a usable answer, not whether a press would succeed: an exhausted
    // programmer gives 0, while silence and bootloader version 179 give 1.
    int exitCode;
    const char* recordState;
    // Empty where a press would end before it chose a road.
    const char* recordRoad;
    int recordFirmware;
    int recordBootloader;
};

// CliEndToEndTest already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class CheckTest : public CliEndToEndTest, public testing::WithParamInterface<SCheckCase> {};

// The requests of a wire trace, in order.
std::vector<Bytes> SentRequests(const std::string& tracePath)
{
    // Stays empty if the trace cannot be opened. That cannot pass unnoticed, since every row
    // expects at least the probe.
    std::vector<Bytes> sent;
    std::ifstream trace(tracePath);
    std::string line;
    SWireTraceEntry entry;
    // Lines that do not parse as a transfer are skipped, and so are the replies; only what the
    // updater wrote is kept.
    while (std::getline(trace, line))
        if (ParseWireTraceEntry(line, &entry) && entry.direction == '>')
            sent.push_back(entry.bytes);
    return sent;
}

// The last record of a report.
std::optional<SRoadEvent> LastRecord(const std::string& reportPath)
{
    // Each line overwrites the one before, so the last one read remains. A newline at the end of
    // the file does not make std::getline deliver an extra empty line.
    std::ifstream report(reportPath);
    std::string line, last;
    while (std::getline(report, line))
        last = line;
    return ParseRoadEvent(last);
}

}   // namespace

// One run of the program is checked from four sides: its output, the requests in the wire trace,
// the model's own state, and the closing record of the report.
TEST_P(CheckTest, SaysWhatAPressWouldDoAndSendsOnlyTheQueries)
{
    const SCheckCase& c = GetParam();
    SSimConfig config;
    config.state = c.state;
    config.firmwareVersion = c.firmwareVersion;
    config.bootloaderVersion = c.bootloaderVersion;
    // Port() reads the host that this call creates, so it cannot be used any earlier.
    Serve(config);
    const std::string trace = m_dir.File("wire.trace");
    const std::string report = m_dir.File("report.jsonl");

    const SCliResult check =
        RunCli({"--check", "--port", Port(), "--trace", trace, "--report", report});
    EXPECT_EQ(check.exitCode, c.exitCode) << check.out << check.err;
    const TextLines out = check.OutTextLines();
    // Has to stop the test here, because front() and back() on an empty vector are undefined.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), "Connecting....");
    EXPECT_EQ(out.back(), c.line);
    // The whole list is compared, so a repeated query, a swapped order or one request too many
    // fails. For Firmware130 it must be exactly 0xEE, then the three bytes of the version query.
    EXPECT_EQ(SentRequests(trace), c.sent);
    EXPECT_TRUE(m_model->violations.empty());
    EXPECT_EQ(m_model->State(), c.state) << "the check changed what the programmer runs";

    const std::optional<SRoadEvent> end = LastRecord(report);
    // Fatal on purpose: the lines below dereference the record.
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->check);
    EXPECT_EQ(end->kind, ERoadEventKind::kEnd);
    EXPECT_EQ(end->port, Port());
    // The result describes the check itself. An exhausted programmer is therefore recorded as
    // completed, although its sentence says that a press would end there.
    EXPECT_EQ(end->result, c.exitCode == 0 ? ERoadResult::kCompleted : ERoadResult::kFailed);
    EXPECT_EQ(end->exitCode, c.exitCode);
    EXPECT_EQ(end->state, c.recordState);
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(RoadName(end->road), c.recordRoad);
    EXPECT_EQ(end->firmware, c.recordFirmware);
    EXPECT_EQ(end->bootloader, c.recordBootloader);
    EXPECT_EQ(end->would, c.line);
    // A programmer that did not answer gets the words a failed press ends with, on stderr too.
    EXPECT_EQ(end->text.empty(), c.exitCode == 0) << end->text;
    if (!end->text.empty()) {
        EXPECT_EQ(check.ErrTextLines().back(), end->text);
    }
}

// The three firmware rows cover the three ways a press can go: 130 enters the bootloader with the
// challenge, 125 without it, and 120 takes the socket road. The bootloader rows set a version that
// can be written to, 181, against one that cannot, 179.
INSTANTIATE_TEST_SUITE_P(
    ProgrammerStates, CheckTest,
    testing::Values(
        SCheckCase{"Firmware130",
                   ESimState::kFirmware,
                   130,
                   "180",
                   {kProbe, kVersionQuery},
                   "Firmware 130: a press takes the bootloader road, entering the bootloader with "
                   "the challenge.",
                   0,
                   "firmware",
                   "bootloader",
                   130,
                   0},
        SCheckCase{"Firmware125",
                   ESimState::kFirmware,
                   125,
                   "180",
                   {kProbe, kVersionQuery},
                   "Firmware 125: a press takes the bootloader road, entering the bootloader "
                   "without the challenge.",
                   0,
                   "firmware",
                   "bootloader",
                   125,
                   0},
        SCheckCase{"Firmware120",
                   ESimState::kFirmware,
                   120,
                   "180",
                   {kProbe, kVersionQuery},
                   "Firmware 120: a press takes the socket road, which needs a blank PIC18F252 "
                   "in the ZIP socket.",
                   0,
                   "firmware",
                   "socket",
                   120,
                   0},
        SCheckCase{"InItsBootloader",
                   ESimState::kBootloader,
                   130,
                   "181",
                   {kProbe, kBootloaderQuery},
                   "Already in its bootloader (bootloader version 181): a press goes straight to "
                   "the bootloader transfer.",
                   0,
                   "bootloader",
                   "bootloader",
                   0,
                   181},
        SCheckCase{"BootloaderOfAnotherVersion",
                   ESimState::kBootloader,
                   130,
                   "179",
                   {kProbe, kBootloaderQuery},
                   "In its bootloader, whose version 179 is none this updater can write to (180 "
                   "or 181): a press would end with \"Communication error 13!\".",
                   1,
                   "bootloader",
                   "bootloader",
                   0,
                   179},
        SCheckCase{"NoMoreUpdates",
                   ESimState::kExhausted,
                   130,
                   "180",
                   {kProbe},
                   "No more updates: a press would end with \"Device could not be updated any "
                   "more! Max update num reached!\".",
                   0,
                   "exhausted",
                   "",
                   0,
                   0},
        SCheckCase{"Silent",
                   ESimState::kSilent,
                   130,
                   "180",
                   {kProbe},
                   "No valid answer to the state probe: a press would end with \"Unknown device "
                   "state! Please check your hardware!\".",
                   1,
                   "unknown",
                   "",
                   0,
                   0}),
    [](const testing::TestParamInfo<SCheckCase>& info) { return std::string(info.param.name); });

// Needs no served programmer, since the path does not exist and the open fails before any byte
// could be exchanged.
TEST(CheckPort, APortThatDoesNotOpenGetsTheOpenFailureWords)
{
    const SCliResult check = RunCli({"--check", "--port", "/nonexistent/ttyUSB9"});
    EXPECT_EQ(check.exitCode, 1);
    ASSERT_FALSE(check.OutTextLines().empty());
    // Different words from the Silent row's: there the probe went out and no valid answer came,
    // here it could not be sent.
    EXPECT_EQ(check.OutTextLines().back(),
              "The state probe did not go through: a press would end with \"Communication error "
              "2!\".");
    ASSERT_FALSE(check.ErrTextLines().empty());
    // rfind with position 0 matches only at the start of the line, so the reason that follows the
    // path is left open.
    EXPECT_EQ(check.ErrTextLines().back().rfind("Cannot open /nonexistent/ttyUSB9", 0), 0u)
        << check.err;
}

// Several ports: the station starts each port's process with --check, and its summary gives
// each port's line; the exit status says whether every programmer answered.
TEST(CheckStation, EachPortsRowSaysWhatAPressWouldDo)
{
    // Held by pointer, so that growing the vector does not move a programmer that is already being
    // served.
    std::vector<std::unique_ptr<CServedProgrammer>> programmers;
    // Two versions that lead to different roads, so that rows given to the wrong port would be
    // noticed.
    for (const unsigned version : {130u, 120u}) {
        SSimConfig config;
        config.firmwareVersion = version;
        programmers.push_back(std::make_unique<CServedProgrammer>(config));
    }
    const std::string first = programmers[0]->Port();
    const std::string second = programmers[1]->Port();
    const SCliResult station = RunCli({"--check", "--port", first, "--port", second});
    EXPECT_EQ(station.exitCode, 0) << station.out << station.err;
    // The space after the port keeps /dev/pts/1 from matching a row of /dev/pts/12. Later matches
    // replace earlier ones, so the last line for the port counts. With no match the result is
    // empty and the searches below fail.
    const auto row = [&](const std::string& port) {
        std::string found;
        for (const std::string& line : station.OutTextLines())
            if (line.rfind(port + " ", 0) == 0)
                found = line;
        return found;
    };
    EXPECT_NE(row(first).find("Firmware 130: a press takes the bootloader road"), std::string::npos)
        << station.out;
    EXPECT_NE(row(second).find("socket"), std::string::npos) << station.out;
    EXPECT_NE(row(second).find("Firmware 120: a press takes the socket road"), std::string::npos)
        << station.out;
    for (const auto& programmer : programmers) {
        programmer->host.Stop();   // its counts are read once it no longer serves
        // The model counts exchanges by name, and a name without an entry never took place.
        // Neither road may have been started on either programmer.
        EXPECT_EQ(programmer->model.exchangeCounts.count("entry"), 0u);
        EXPECT_EQ(programmer->model.exchangeCounts.count("dv"), 0u);
    }
}
