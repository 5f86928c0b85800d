// The configuration phase: its exact bytes, the register writes and their failure texts.

#include <sstream>

#include <gtest/gtest.h>

#include "socket_fixture.h"
#include "update/device_link.h"

namespace {

// The phase when every answer is right, one request a byte except the bracketed values: the
// selector sequence for 0x00, six register writes ('p', the value, the sequence for its
// selector), then 'p' and the closing value.
const char* const kGoodPhase = R"(
8E 30 00 00 00 01
70 [22 00] 8E 30 00 02 00 01
70 [0F 06] 8E 30 00 04 00 01
70 [01 00] 8E 30 00 06 00 01
70 [00 81] 8E 30 00 08 00 01
70 [00 00] 8E 30 00 0C 00 01
70 [00 0F] 8E 30 00 0A 00 01
70 [80 0F]
)";

std::vector<std::vector<std::uint8_t>> GoodRequests()
{
    std::vector<std::vector<std::uint8_t>> requests;
    std::istringstream words(kGoodPhase);
    bool inValue = false;
    for (std::string word; words >> word;) {
        const bool opens = word.front() == '[';
        const bool closes = word.back() == ']';
        const auto byte = static_cast<std::uint8_t>(
            std::stoul(word.substr(opens, word.size() - opens - closes), nullptr, 16));
        if (inValue)
            requests.back().push_back(byte);
        else
            requests.push_back({byte});
        inValue = (inValue || opens) && !closes;
    }
    return requests;
}

// Answers every request as a programmer that does its job: commands echoed, values repeated
// with one byte of its own. `silentFrom` and later requests get no answer.
void ScriptAnswers(CRecorder& recorder, std::size_t silentFrom = SIZE_MAX)
{
    const auto requests = GoodRequests();
    for (std::size_t i = 0; i < requests.size() && i < silentFrom; ++i) {
        std::vector<std::uint8_t> answer = requests[i];
        if (answer.size() == 2)
            answer.push_back(0xA7);
        recorder.Reply(answer);
    }
}

std::vector<std::string> Boxes(std::initializer_list<const char*> texts)
{
    std::vector<std::string> boxes;
    for (const char* text : texts)
        boxes.push_back(std::string("box16:Communication error ") + text);
    return boxes;
}

}   // namespace

TEST(WriteConfigurationTest, GoodPhaseSendsExactlyTheseBytes)
{
    CRecorder recorder;
    CProgressLog progress(recorder);
    ScriptAnswers(recorder);
    CDeviceLink link(&recorder, &recorder);
    EXPECT_TRUE(link.WriteConfiguration());
    EXPECT_EQ(recorder.writes, GoodRequests());
    EXPECT_EQ(recorder.writes.size(), 6u + 6u * 8u + 2u);
    EXPECT_TRUE(recorder.Boxes().empty());
    ASSERT_EQ(progress.reports.size(), 7u);
    EXPECT_EQ(progress.reports.back().phase, EPhase::kConfiguration);
    EXPECT_EQ(progress.reports.back().done, 6);
}

TEST(WriteConfigurationTest, SilenceAfterTheOpeningGivesFourteenBoxes)
{
    CRecorder recorder;
    ScriptAnswers(recorder, 6);
    CDeviceLink link(&recorder, &recorder);
    EXPECT_FALSE(link.WriteConfiguration());
    std::vector<std::string> expected;
    for (int row = 0; row < 6; ++row)
        for (const auto& box : Boxes({"e2", "w1"}))
            expected.push_back(box);
    for (const auto& box : Boxes({"e2", "12e"}))
        expected.push_back(box);
    EXPECT_EQ(recorder.Boxes(), expected);
    // Every register write still starts, and the closing 'p' still goes; its value does not.
    EXPECT_EQ(recorder.writes.size(), 6u + 6u + 1u);
}

namespace {

struct SConfigurationFailure {
    const char* name;
    std::size_t silentAt;   // the first request without an answer
    std::vector<std::string> boxes;
    std::size_t requestsSent;   // how far the phase got before it judged
};

// Failures name the case, not its bytes.
void PrintTo(const SConfigurationFailure& c, std::ostream* os)
{
    *os << c.name;
}

class ConfigurationFailureTest : public testing::TestWithParam<SConfigurationFailure> {};

}   // namespace

// Silence from one request on: where the phase stops, and which steps still run their
// remaining exchanges before they are judged.
TEST_P(ConfigurationFailureTest, Boxes)
{
    const SConfigurationFailure& c = GetParam();
    CRecorder recorder;
    ScriptAnswers(recorder, c.silentAt);
    CDeviceLink link(&recorder, &recorder);
    EXPECT_FALSE(link.WriteConfiguration());
    std::vector<std::string> expected;
    for (const auto& box : c.boxes)
        expected.push_back("box16:Communication error " + box);
    EXPECT_EQ(recorder.Boxes(), expected);
    EXPECT_EQ(recorder.writes.size(), c.requestsSent);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigurationFailureTest,
    testing::Values(
        SConfigurationFailure{"Open", 0, {"e2", "12a"}, 1},
        SConfigurationFailure{"Bank", 1, {"e2", "12b"}, 2},
        // The three zeros all go before they are judged; the later boxes are the silence's.
        SConfigurationFailure{"FirstZero", 2, {"e2", "e2", "e2", "12c"}, 5},
        SConfigurationFailure{"LastZero", 4, {"e2", "12c"}, 5},
        SConfigurationFailure{"One", 5, {"e2", "12d"}, 6},
        // Silent from the closing value on: the value must be repeated.
        SConfigurationFailure{"ClosingValue", 55, {"12f"}, 56}),
    [](const testing::TestParamInfo<SConfigurationFailure>& info) {
        return std::string(info.param.name);
    });

TEST(WriteConfigurationTest, ClosingValueAcceptsAnyThirdByteButNotAnotherValue)
{
    for (const auto& [answer, ok] : {std::pair{std::vector<std::uint8_t>{0x80, 0x0F, 0xFF}, true},
                                     std::pair{std::vector<std::uint8_t>{0x80, 0x0E, 0x00}, false},
                                     std::pair{std::vector<std::uint8_t>{0x80}, false}}) {
        CRecorder recorder;
        ScriptAnswers(recorder, 55);
        recorder.Reply(answer);
        CDeviceLink link(&recorder, &recorder);
        EXPECT_EQ(link.WriteConfiguration(), ok) << Hex(answer.data(), answer.size());
        EXPECT_EQ(recorder.Boxes(), ok ? std::vector<std::string>{} : Boxes({"12f"}));
    }
}

namespace {

struct SRegisterCase {
    const char* name;
    std::uint8_t value[2];
    std::uint8_t selector;
    std::vector<std::vector<std::uint8_t>> answers;   // {} is silence, {0xFF x4} a failed read
    std::vector<std::string> boxes;
    bool ok;
};

// Failures name the case, not its bytes.
void PrintTo(const SRegisterCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::vector<std::uint8_t> kFail = {0xFF, 0xFF, 0xFF, 0xFF};

class WriteRegisterTest : public testing::TestWithParam<SRegisterCase> {};

}   // namespace

TEST_P(WriteRegisterTest, Boxes)
{
    const SRegisterCase& c = GetParam();
    CRecorder recorder;
    for (const auto& answer : c.answers) {
        if (answer == kFail)
            recorder.FailRead();
        else
            recorder.Reply(answer);
    }
    CDeviceLink link(&recorder, &recorder);
    EXPECT_EQ(link.WriteRegister(c.value, c.selector), c.ok);
    std::vector<std::string> expected;
    for (const auto& box : c.boxes)
        expected.push_back("box16:Communication error " + box);
    EXPECT_EQ(recorder.Boxes(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriteRegisterTest,
    testing::Values(
        SRegisterCase{"Good",
                      {0x00, 0x81},
                      8,
                      {{'p'}, {0x00, 0x81, 0x42}, {0x8E}, {0x30}, {0x00}, {8}, {0x00}, {0x01}},
                      {},
                      true},
        SRegisterCase{"NoValueCommandEcho", {0x22, 0x00}, 2, {}, {"e2", "w1"}, false},
        SRegisterCase{
            "ValueHalfRepeated", {0x00, 0x81}, 8, {{'p'}, {0x00, 0x00, 0x81}}, {"w2"}, false},
        // A zero value must still be answered: silence cannot pass as its repeat.
        SRegisterCase{"ZeroValueSilent", {0x00, 0x00}, 12, {{'p'}}, {"w2"}, false},
        SRegisterCase{"ValueReadFails", {0x01, 0x00}, 6, {{'p'}, kFail}, {"w2"}, false},
        // A lost 0x8E still lets 0x30 go, then ends the write at w4.
        SRegisterCase{"OpenSilent",
                      {0x22, 0x00},
                      2,
                      {{'p'}, {0x22, 0x00, 0x00}, {}, {0x30}},
                      {"e2", "w3", "w4"},
                      false},
        SRegisterCase{"OpenAndBankSilent",
                      {0x22, 0x00},
                      2,
                      {{'p'}, {0x22, 0x00, 0x00}},
                      {"e2", "w3", "e2", "w4"},
                      false},
        SRegisterCase{"BankSilent",
                      {0x22, 0x00},
                      2,
                      {{'p'}, {0x22, 0x00, 0x00}, {0x8E}},
                      {"e2", "w4"},
                      false},
        SRegisterCase{"ZeroSilent",
                      {0x22, 0x00},
                      2,
                      {{'p'}, {0x22, 0x00, 0x00}, {0x8E}, {0x30}},
                      {"e2", "w5"},
                      false},
        // The selector 0x00 is primed with 1, so silence fails it too.
        SRegisterCase{"ZeroSelectorSilent",
                      {0x12, 0x34},
                      0x00,
                      {{'p'}, {0x12, 0x34, 0x00}, {0x8E}, {0x30}, {0x00}},
                      {"e2", "w5"},
                      false},
        SRegisterCase{"SecondZeroSilent",
                      {0x22, 0x00},
                      2,
                      {{'p'}, {0x22, 0x00, 0x00}, {0x8E}, {0x30}, {0x00}, {2}},
                      {"e2", "w6"},
                      false},
        SRegisterCase{"OneSilent",
                      {0x22, 0x00},
                      2,
                      {{'p'}, {0x22, 0x00, 0x00}, {0x8E}, {0x30}, {0x00}, {2}, {0x00}},
                      {"e2", "w7"},
                      false}),
    [](const testing::TestParamInfo<SRegisterCase>& info) { return std::string(info.param.name); });

TEST(WriteRegisterTest, LostOpenStillSendsTheBankByte)
{
    CRecorder recorder;
    for (const std::vector<std::uint8_t>& answer :
         {std::vector<std::uint8_t>{'p'}, {0x22, 0x00, 0x00}, {}, {0x30}})
        recorder.Reply(answer);
    const std::uint8_t value[2] = {0x22, 0x00};
    CDeviceLink link(&recorder, &recorder);
    EXPECT_FALSE(link.WriteRegister(value, 2));
    EXPECT_EQ(recorder.Trace(),
              "W[70] R1[70] W[22 00] R3[22 00 00] W[8E] R1[] box16:Communication error e2 "
              "box16:Communication error w3 W[30] R1[30] box16:Communication error w4");
}
