// Whole presses against the programmer model with firmware 120: the socket road from the
// question to the completion box, what the socketed chip then holds, and the failures that a
// fault at one exchange brings.

#include <algorithm>

#include <gtest/gtest.h>

#include "sim/programmer_model.h"
#include "socket_fixture.h"
#include "tests/support/fault_rule.h"

namespace {

SSimConfig SocketProgrammer(const std::vector<std::string>& faults = {})
{
    SSimConfig config;
    config.firmwareVersion = 120;
    AddFaults(config, faults);
    return config;
}

const std::string kQuestion = "box4:Put PIC 18F252 in ZIP socket and remove ICSP jumper.";
const std::string kCompletion =
    "box0:Upgrade completed! Remove power and put PIC18F252 in DIL socket.";

}   // namespace

TEST(SocketRoadTest, ProgramsTheSocketedChipWithTheCarriedFirmware)
{
    CSimPress press(SocketProgrammer());
    EXPECT_TRUE(press.Press());

    EXPECT_EQ(press.events, (std::vector<std::string>{"status:Connecting....", kQuestion,
                                                      "status:Upgrading.... please wait!",
                                                      "status:Current operation", kCompletion}));
    EXPECT_TRUE(press.model.violations.empty()) << press.model.violations.front();

    const SSocketChip& chip = press.model.chip;
    const std::uint8_t* image = UsableImage();
    EXPECT_TRUE(std::equal(chip.programMemory.begin(), chip.programMemory.end(), image));
    EXPECT_TRUE(std::equal(chip.eeprom.begin(), chip.eeprom.end(), image + 0x1FF00));
    EXPECT_TRUE(std::equal(chip.eightByteGroup.begin(), chip.eightByteGroup.end(), image + 0x510));
    EXPECT_EQ(chip.registers, (std::vector<std::array<std::uint8_t, 3>>{{0x22, 0x00, 2},
                                                                        {0x0F, 0x06, 4},
                                                                        {0x01, 0x00, 6},
                                                                        {0x00, 0x81, 8},
                                                                        {0x00, 0x00, 12},
                                                                        {0x00, 0x0F, 10}}));
    EXPECT_TRUE(chip.configured);
    // Against a programmer that answers every exchange, only the fixed pauses pass: the DTR
    // pulse (500 ms), before "DV\r" (500), before the road (200), before and after the
    // configuration (500 and 1000). Any wait for a missing byte would add to it.
    EXPECT_EQ(press.clock.NowMs(), 2700u);
}

TEST(SocketRoadTest, AnsweringNoLeavesTheChipAlone)
{
    CSimPress press(SocketProgrammer());
    press.yesNoAnswer = kAnswerNo;
    EXPECT_FALSE(press.Press());
    EXPECT_EQ(press.events, (std::vector<std::string>{"status:Connecting....", kQuestion}));
    EXPECT_EQ(press.model.exchangeCounts.count("setup-88"), 0u);
}

// The closing bytes, the answer to 0x8F and the nine bytes are read but not judged: without
// them the road still completes, only later by each read's wait.
TEST(SocketRoadTest, UnjudgedRepliesMayStaySilent)
{
    CSimPress press(SocketProgrammer({"silence@setup-8f", "silence@Q-close", "silence@T-close",
                                      "silence@i-close", "silence@d-close", "silence@nine"}));
    EXPECT_TRUE(press.Press());
    EXPECT_EQ(press.Boxes(), (std::vector<std::string>{kQuestion, kCompletion}));
    EXPECT_EQ(press.clock.NowMs(), 2700u + 6 * 5000u);
}

namespace {

struct SFaultCase {
    const char* name;
    std::vector<std::string> faults;
    std::vector<std::string> boxes;   // the error boxes, in order
    std::string status;               // the last status text
};

// Failures name the case, not its bytes.
void PrintTo(const SFaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class SocketFaultTest : public testing::TestWithParam<SFaultCase> {};

}   // namespace

TEST_P(SocketFaultTest, ShowsTheBoxesAndTheStepsText)
{
    const SFaultCase& c = GetParam();
    CSimPress press(SocketProgrammer(c.faults));
    EXPECT_FALSE(press.Press());
    std::vector<std::string> expected = {kQuestion};
    for (const auto& box : c.boxes)
        expected.push_back("box16:Communication error " + box);
    EXPECT_EQ(press.Boxes(), expected);
    EXPECT_EQ(press.LastStatus(), "Communication error " + c.status);
    EXPECT_TRUE(press.model.violations.empty()) << press.model.violations.front();
}

std::vector<std::string> FourteenBoxes()
{
    std::vector<std::string> boxes;
    for (int row = 0; row < 6; ++row)
        boxes.insert(boxes.end(), {"e2", "w1"});
    boxes.insert(boxes.end(), {"e2", "12e"});
    return boxes;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SocketFaultTest,
    testing::Values(
        SFaultCase{"SilentHello", {"silence@setup-88"}, {"5a"}, "5!"},
        SFaultCase{"WrongHello", {"wrong@setup-88"}, {"5a"}, "5!"},
        SFaultCase{"SilentEcho81", {"silence@setup-81"}, {"5b"}, "5!"},
        SFaultCase{"SilentFirstBlock", {"silence@setup-block1"}, {"5c"}, "5!"},
        SFaultCase{"SilentEcho82", {"silence@setup-82"}, {"5d"}, "5!"},
        SFaultCase{"WrongSecondBlock", {"wrong@setup-block2"}, {"5e"}, "5!"},
        SFaultCase{"HangUpAtQ", {"hangup@cmd-Q"}, {"e1"}, "6!"},
        SFaultCase{"HangUpInQ", {"hangup@Q-block:300"}, {"6a"}, "6!"},
        // Silent from block 500 on: the write does not notice, the verify command does.
        SFaultCase{"SilentFromQBlock500",
                   {"silence@Q-block:500+", "silence@Q-close", "silence@cmd-T", "silence@T-block+",
                    "silence@T-close"},
                   {"e2"},
                   "7!"},
        SFaultCase{"WrongEchoT", {"wrong@cmd-T"}, {"e2"}, "7!"},
        SFaultCase{"CorruptT", {"corrupt@T-block:700"}, {"7a"}, "7!"},
        SFaultCase{"ShortT", {"short@T-block:1023", "silence@T-close"}, {"7a"}, "7!"},
        SFaultCase{"SilentEchoI", {"silence@cmd-i"}, {"e2"}, "8!"},
        SFaultCase{"HangUpInI", {"hangup@i-pair:64"}, {"8a"}, "8!"},
        SFaultCase{"CorruptD", {"corrupt@d-block:7"}, {"9a"}, "9!"},
        SFaultCase{"HangUpInH", {"hangup@h-group"}, {"10a"}, "10!"},
        SFaultCase{"SilentH", {"silence@h-group", "silence@nine"}, {"10b"}, "10!"},
        SFaultCase{"WrongH", {"wrong@h-group"}, {"10b"}, "10!"},
        SFaultCase{"SilentOpening", {"silence@config-echo:0"}, {"e2", "12a"}, "12!"},
        // The opening answered, then nothing.
        SFaultCase{"SilentAfterOpening",
                   {"silence@config-echo:6+", "silence@p-value+", "silence@config-close+"},
                   FourteenBoxes(),
                   "12!"},
        // The first register's 0x8E: 0x30 still goes, and the next register write still runs.
        SFaultCase{
            "SilentRegisterOpen", {"silence@config-echo:7"}, {"e2", "w3", "w4", "12e"}, "12!"},
        // Row 5 is 0x00 0x00: silence must not pass as its repeat.
        SFaultCase{"SilentZeroValue", {"silence@p-value:4"}, {"w2", "12e"}, "12!"},
        SFaultCase{"SilentClosingValue", {"silence@config-close"}, {"12f"}, "12!"}),
    [](const testing::TestParamInfo<SFaultCase>& info) { return std::string(info.param.name); });

TEST(SocketRoadTest, LostRegisterOpenLeavesTheOtherRegistersWritten)
{
    CSimPress press(SocketProgrammer({"silence@config-echo:7"}));
    EXPECT_FALSE(press.Press());
    EXPECT_EQ(press.model.chip.registers,
              (std::vector<std::array<std::uint8_t, 3>>{{0x0F, 0x06, 4},
                                                        {0x01, 0x00, 6},
                                                        {0x00, 0x81, 8},
                                                        {0x00, 0x00, 12},
                                                        {0x00, 0x0F, 10}}));
    EXPECT_FALSE(press.model.chip.configured);
}

TEST(SocketRoadTest, SecondPressAfterAFailedOneProgramsTheChip)
{
    CSimPress press(SocketProgrammer({"silence@config-echo:7"}));
    EXPECT_FALSE(press.Press());
    press.events.clear();
    EXPECT_TRUE(press.Press());
    EXPECT_EQ(press.LastStatus(), "Current operation");
    EXPECT_EQ(press.model.chip.registers.size(), 6u);
    EXPECT_TRUE(press.model.chip.configured);
}
