// The one reading of a command line that korvel-update and both windows share: both forms of
// a value, and every argument the table does not take refused in words.

#include <gtest/gtest.h>

#include "services/command_line.h"

namespace {

struct STaken {
    std::vector<std::string> reports;
    int quiet = 0;
};

const std::vector<SCommandOption<STaken>> kTable = {
    {"--report", "-r", kTakesValue,
     [](STaken& t, const std::string& v) { t.reports.push_back(v); }},
    {"--quiet", "-q", kFlag, [](STaken& t, const std::string&) { ++t.quiet; }},
};

struct SLineCase {
    std::vector<std::string> args;
    std::string error;   // empty: taken
    std::vector<std::string> reports;
    int quiet;
};

void PrintTo(const SLineCase& c, std::ostream* os)
{
    for (const std::string& arg : c.args)
        *os << '[' << arg << ']';
}

class CommandLine : public testing::TestWithParam<SLineCase> {};

TEST_P(CommandLine, TakesOrRefusesInWords)
{
    const SLineCase& c = GetParam();
    STaken taken;
    std::string error;
    EXPECT_EQ(ParseCommandLine(kTable, c.args, &taken, &error), c.error.empty());
    EXPECT_EQ(error, c.error);
    if (c.error.empty()) {
        EXPECT_EQ(taken.reports, c.reports);
        EXPECT_EQ(taken.quiet, c.quiet);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    testing::Values(
        SLineCase{{}, "", {}, 0}, SLineCase{{"--report", "a.jsonl"}, "", {"a.jsonl"}, 0},
        SLineCase{{"--report=a.jsonl"}, "", {"a.jsonl"}, 0},
        SLineCase{{"-r", "a.jsonl", "-q"}, "", {"a.jsonl"}, 1},
        // Only the first "=" ends the name; the value may hold more, or begin with a dash.
        SLineCase{{"--report=x=y"}, "", {"x=y"}, 0}, SLineCase{{"--report", "-q"}, "", {"-q"}, 0},
        SLineCase{{"--report", "a", "--report=b"}, "", {"a", "b"}, 0},
        // An empty value is no value: the press would otherwise go on without its record.
        SLineCase{{"--report="}, "--report needs a value", {}, 0},
        SLineCase{{"--report", ""}, "--report needs a value", {}, 0},
        SLineCase{{"--report"}, "--report needs a value", {}, 0},
        SLineCase{{"-r"}, "--report needs a value", {}, 0},
        SLineCase{{"--quiet=yes"}, "--quiet takes no value", {}, 0},
        SLineCase{{"--quiet="}, "--quiet takes no value", {}, 0},
        // A short name takes no "=": "-r=a" is none of the table's.
        SLineCase{{"-r=a"}, "unknown argument \"-r=a\"", {}, 0},
        SLineCase{{"--reports", "a"}, "unknown argument \"--reports\"", {}, 0},
        SLineCase{{"--repo=a"}, "unknown argument \"--repo=a\"", {}, 0},
        SLineCase{{"a.jsonl"}, "unknown argument \"a.jsonl\"", {}, 0},
        SLineCase{{"--"}, "unknown argument \"--\"", {}, 0},
        SLineCase{{"-"}, "unknown argument \"-\"", {}, 0},
        SLineCase{{"--bad\x1b[2J"}, "unknown argument \"--bad\\x1B[2J\"", {}, 0}));

}   // namespace
