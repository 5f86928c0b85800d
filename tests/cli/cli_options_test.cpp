// korvel-update's command line.

#include <gtest/gtest.h>

#include "cli/cli_options.h"

namespace {

// Runs ParseCliOptions over two tables of argument lists: one checks the port name and the answer
// mode, the other which lists make a station and which ports it gets. Every row becomes its own
// test with fresh options and a fresh error string. Both bodies compare the return value first and
// stop there for a refused list, so the expected values in rows with ok false are never compared
// and only fill the struct.
struct SOptionCase {
    std::vector<std::string> args;
    bool ok;
    std::string port;
    EAnswerMode answer;
};

class CliOptionsTest : public testing::TestWithParam<SOptionCase> {};

}   // namespace

TEST_P(CliOptionsTest, Parses)
{
    const SOptionCase& c = GetParam();
    SCliOptions options;
    std::string error;
    ASSERT_EQ(ParseCliOptions(c.args, &options, &error), c.ok) << error;
    if (!c.ok) {
        // A refusal has to bring a message. The station cases further down do not repeat this
        // check.
        EXPECT_FALSE(error.empty());
        return;
    }
    EXPECT_EQ(options.portName, c.port);
    EXPECT_EQ(options.answer, c.answer);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliOptionsTest,
    testing::Values(
        SOptionCase{{}, true, "", EAnswerMode::kAsk},
        SOptionCase{{"--port", "COM3", "--yes"}, true, "COM3", EAnswerMode::kYes},
        SOptionCase{{"--port=/dev/ttyUSB0", "--no"}, true, "/dev/ttyUSB0", EAnswerMode::kNo},
        SOptionCase{{"--yes", "--yes"}, true, "", EAnswerMode::kYes},
        SOptionCase{{"--yes", "--no"}, false, "", EAnswerMode::kAsk},
        SOptionCase{{"--port"}, false, "", EAnswerMode::kAsk},
        SOptionCase{{"--port", ""}, false, "", EAnswerMode::kAsk},
        SOptionCase{{"--frobnicate"}, false, "", EAnswerMode::kAsk},
        SOptionCase{{"COM3"}, false, "", EAnswerMode::kAsk},
        SOptionCase{{"--user-settings", "--yes"}, true, "", EAnswerMode::kYes},
        SOptionCase{{"--user-settings", "--port", "COM3"}, false, "", EAnswerMode::kAsk},
        SOptionCase{{"-p", "COM3", "-y"}, true, "COM3", EAnswerMode::kYes},
        SOptionCase{{"--port=COM3", "--report=r.jsonl"}, true, "COM3", EAnswerMode::kAsk},
        // An empty value would run the press on the default port, without what was asked.
        SOptionCase{{"--port="}, false, "", EAnswerMode::kAsk},
        SOptionCase{{"--report="}, false, "", EAnswerMode::kAsk},
        SOptionCase{{"--report", ""}, false, "", EAnswerMode::kAsk},
        SOptionCase{{"--trace="}, false, "", EAnswerMode::kAsk},
        SOptionCase{{"--yes=1"}, false, "", EAnswerMode::kAsk},
        SOptionCase{{"--all=no"}, false, "", EAnswerMode::kAsk}));

// When the command line asks for a station, and what a station cannot take.
struct SStationCase {
    std::vector<std::string> args;
    bool ok;
    bool station;
    std::vector<std::string> ports;
};

class CliStationOptionsTest : public testing::TestWithParam<SStationCase> {};

TEST_P(CliStationOptionsTest, Parses)
{
    const SStationCase& c = GetParam();
    SCliOptions options;
    std::string error;
    ASSERT_EQ(ParseCliOptions(c.args, &options, &error), c.ok) << error;
    if (!c.ok)
        return;
    // Any one of the three makes a station: --watch with the single port A counts, --port A with a
    // report does not.
    EXPECT_EQ(options.ports.size() > 1 || options.allPorts || options.watch, c.station);
    EXPECT_EQ(options.ports, c.ports);
}

// The three spellings of the port option add up in the order given, so A, B, C come out as typed.
// --all leaves the port list empty. The last row is refused with one port only, where the report
// and the trace name the same file f.
INSTANTIATE_TEST_SUITE_P(
    Table, CliStationOptionsTest,
    testing::Values(
        SStationCase{{"--port", "A", "--report", "r.jsonl"}, true, false, {"A"}},
        SStationCase{{"--port", "A", "--port=B", "-p", "C"}, true, true, {"A", "B", "C"}},
        SStationCase{{"--all", "--yes"}, true, true, {}},
        SStationCase{{"--watch", "--port", "A"}, true, true, {"A"}},
        SStationCase{{"--port", "A", "--port", ""}, false, false, {}},
        SStationCase{{"--port", "A", "--port", "B", "--trace", "t"}, false, false, {}},
        SStationCase{{"--all", "--events-fd", "3"}, false, false, {}},
        SStationCase{{"--port", "A", "--report", "f", "--trace", "f"}, false, false, {}}));
