// One press: the DTR pulse, the state probe, the version and the choice of road, as an exact
// trace of port calls, pauses, texts and boxes.

#include <gtest/gtest.h>

#include "tests/support/recorder.h"
#include "update/update_procedure.h"

namespace {

// What a press does before the first answer: timeouts, status text, DTR dropped for 200 ms and
// released for 300 ms, input purged, probe byte 0xEE sent. It ends with the five characters
// "W[EE]", which the test for an unopened port cuts off again.
const std::string kPulse = "SetTimeouts(5000,5000,500) status:Connecting.... DropDtr(1) sleep(200) "
                           "DropDtr(0) sleep(300) PurgeInput W[EE]";

// The recorder serves as port, DTR line and status line together, so their entries share one
// order. The trace is taken after the procedure has returned and therefore includes the closing of
// the port.
std::string Press(CRecorder& recorder)
{
    RunUpdateOn(
        recorder, [&](bool drop) { return recorder.DropDtr(drop); }, &recorder);
    return recorder.Trace();
}

struct SProcedureCase {
    const char* name;
    // One entry per read, in order; reads beyond the list meet silence.
    std::vector<std::vector<std::uint8_t>>
        replies;         // {} is silence; {0xFF, 0xFF, 0xFF, 0xFF} a failed read
    // Queued for every case, but used up only if the press reaches a Yes/No box.
    int answer;          // to the Yes/No question
    std::string after;   // the trace after the probe's W[EE]
    // False where the press goes on past the point of interest, so that this table does not pin
    // the rest of the exchange.
    bool whole;          // `after` is the whole rest, not a prefix
};

// The length leaves out the terminating zero: "121KV\r" becomes six bytes, just what the version
// query's R6 asks for.
std::vector<std::uint8_t> Text(const char* text)
{
    return std::vector<std::uint8_t>(text, text + std::char_traits<char>::length(text));
}

// A marker compared by value, not data: the test turns it into FailRead, so a row cannot script
// these four bytes as a real reply.
const std::vector<std::uint8_t> kFail = {0xFF, 0xFF, 0xFF, 0xFF};

// Test names carry the case's name instead of its bytes.
void PrintTo(const SProcedureCase& c, std::ostream* out)
{
    *out << c.name;
}

class UpdateProcedureTest : public testing::TestWithParam<SProcedureCase> {};

}   // namespace

// Loads the script, runs one press and compares the trace with the shared opening plus the row's
// own part. Rows not marked whole are compared over the expected length only.
TEST_P(UpdateProcedureTest, Trace)
{
    const SProcedureCase& c = GetParam();
    CRecorder recorder;
    for (const auto& reply : c.replies) {
        if (reply == kFail)
            recorder.FailRead();
        else
            recorder.Reply(reply);
    }
    recorder.Answer(c.answer);
    const std::string trace = Press(recorder);
    const std::string expected = kPulse + " " + c.after;
    if (c.whole)
        EXPECT_EQ(trace, expected);
    else
        EXPECT_EQ(trace.substr(0, expected.size()), expected) << trace.substr(0, 600);
    // The trace shows that Close was called, while this checks the state the port is left in.
    EXPECT_FALSE(recorder.IsOpen()) << "the port must be closed after every press";
    // Applies to prefix rows too: a press that goes on past the pinned part must still finish by
    // closing the port.
    EXPECT_EQ(trace.substr(trace.size() - 5), "Close");
}

// The rows follow the decisions of a press. Probe answer 0xEE leads to the version query, 0xED
// straight to the transfer, and 0xEF or an unexpected byte ends the press with a text. Versions
// sit on both sides of each boundary: 120 asks the socket question while 121 does not, and after
// W[EF] 127 reads one byte where 128 reads two. In the LowNibbles row 0x3A counts as 10, so 1*100
// + 10*10 + 0 = 200 lands on the two-byte side.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateProcedureTest,
    testing::Values(
        SProcedureCase{"Silent",
                       {},
                       kAnswerYes,
                       "R1[] status:Unknown device state! Please check your hardware! Close",
                       true},
        SProcedureCase{"OtherByte",
                       {{0x42}},
                       kAnswerYes,
                       "R1[42] status:Unknown device state! Please check your hardware! Close",
                       true},
        SProcedureCase{
            "Exhausted",
            {{0xEF}},
            kAnswerYes,
            "R1[EF] status:Device could not be updated any more! Max update num reached! Close",
            true},
        SProcedureCase{
            "ProbeFails", {kFail}, kAnswerYes, "R1! status:Communication error 2! Close", true},
        // Already in the bootloader: the transfer starts at once, no version query.
        SProcedureCase{"Bootloader", {{0xED}}, kAnswerYes, "R1[ED] PurgeOutput PurgeInput", false},
        SProcedureCase{"SvFails",
                       {{0xEE}, kFail},
                       kAnswerYes,
                       "R1[EE] W[53 56 0D] R6! status:Communication error 3 Close",
                       true},
        SProcedureCase{"Version121Plain",
                       {{0xEE}, Text("121KV\r")},
                       kAnswerYes,
                       "R1[EE] W[53 56 0D] R6[31 32 31 4B 56 0D] W[EF] R1[]",
                       false},
        SProcedureCase{"Version127Plain",
                       {{0xEE}, Text("127KV\r")},
                       kAnswerYes,
                       "R1[EE] W[53 56 0D] R6[31 32 37 4B 56 0D] W[EF] R1[]",
                       false},
        SProcedureCase{"Version128Challenge",
                       {{0xEE}, Text("128KV\r")},
                       kAnswerYes,
                       "R1[EE] W[53 56 0D] R6[31 32 38 4B 56 0D] W[EF] R2[]",
                       false},
        // Only the low four bits count: ':' is ten, so "1:0" is 200.
        SProcedureCase{"LowNibbles",
                       {{0xEE}, {0x31, 0x3A, 0x30}},
                       kAnswerYes,
                       "R1[EE] W[53 56 0D] R6[31 3A 30] W[EF] R2[]",
                       false},
        SProcedureCase{"Version120AskedNo",
                       {{0xEE}, Text("120KV\r")},
                       kAnswerNo,
                       "R1[EE] W[53 56 0D] R6[31 32 30 4B 56 0D] box4:Put PIC 18F252 in ZIP socket "
                       "and remove ICSP jumper. Close",
                       true},
        SProcedureCase{"Version120AskedYes",
                       {{0xEE}, Text("120KV\r"), Text("120KV\r")},
                       kAnswerYes,
                       "R1[EE] W[53 56 0D] R6[31 32 30 4B 56 0D] box4:Put PIC 18F252 in ZIP socket "
                       "and remove ICSP jumper. sleep(500) W[44 56 0D] R6[31 32 30 4B 56 0D] "
                       "sleep(200) status:Upgrading.... please wait! PurgeOutput PurgeInput",
                       false},
        // Silence after the probe reads as version 0: the socket road's question.
        SProcedureCase{"SilentVersionIsZero",
                       {{0xEE}},
                       kAnswerNo,
                       "R1[EE] W[53 56 0D] R6[] box4:Put PIC 18F252 in ZIP socket and remove ICSP "
                       "jumper. Close",
                       true},
        SProcedureCase{
            "DvFails",
            {{0xEE}, Text("100KV\r"), kFail},
            kAnswerYes,
            "R1[EE] W[53 56 0D] R6[31 30 30 4B 56 0D] box4:Put PIC 18F252 in ZIP socket and remove "
            "ICSP jumper. sleep(500) W[44 56 0D] R6! status:Communication error 4 Close",
            true},
        // A silent "DV\r" does not stop the press: the socket road starts 200 ms later.
        SProcedureCase{
            "DvSilent",
            {{0xEE}, Text("100KV\r")},
            kAnswerYes,
            "R1[EE] W[53 56 0D] R6[31 30 30 4B 56 0D] box4:Put PIC 18F252 in ZIP socket and remove "
            "ICSP jumper. sleep(500) W[44 56 0D] R6[] sleep(200) status:Upgrading.... please wait!",
            false}),
    [](const testing::TestParamInfo<SProcedureCase>& info) {
        // GoogleTest accepts only letters, digits and underscores here and needs each name to be
        // unique, so a new row's name must follow that.
        return std::string(info.param.name);
    });

TEST(UpdateProcedureTest, PortThatDidNotOpenFailsTheProbeWithoutABox)
{
    CRecorder recorder;
    // Has to come before the press, since the port must already be closed when the pulse begins.
    recorder.FailOpen();
    const std::string trace = Press(recorder);
    // Drops "W[EE]" from the shared opening because the probe's write now fails and is recorded as
    // "W![EE]". The pulse is still played and the read still tried before the press gives up with
    // a status text.
    EXPECT_EQ(trace, kPulse.substr(0, kPulse.size() - 5) +
                         "W![EE] R1! status:Communication error 2! Close");
    EXPECT_TRUE(recorder.Boxes().empty());
}

TEST(UpdateProcedureTest, MissingPortNameGivesCommunicationError2AndTheReason)
{
    CRecorder recorder;   // the front end and status line only
    // RunUpdate opens the port by name itself, so the recorder's own port takes no part and the
    // checks look at texts and boxes instead of the whole trace.
    const SPressOutcome outcome = RunUpdate("/nonexistent/korvel-port", &recorder);
    EXPECT_FALSE(outcome.portOpened);
    EXPECT_FALSE(outcome.upgraded);
    // The reason for the failed open travels in the outcome; the status line shows just the
    // general error text.
    EXPECT_NE(outcome.openFailure.code, 0);
    EXPECT_EQ(recorder.Statuses(),
              (std::vector<std::string>{"Connecting....", "Communication error 2!"}));
    EXPECT_TRUE(recorder.Boxes().empty());
}
