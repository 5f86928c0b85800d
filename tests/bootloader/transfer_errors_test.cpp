// The transfer against a bootloader of another version than the fault matrix's 180: one that
// refuses to go on, and version 181, whose verify replies carry one trailing byte instead of two,
// with a fault at one named exchange, each with its box and its status text; and how the version
// is read. Every fault against version 180 is a cell of the fault matrix.

#include <gtest/gtest.h>

#include "bootloader/bootloader_version.h"
#include "tests/bootloader/bootloader_fixtures.h"
#include "update/device_link.h"

namespace {

struct SFailureCase {
    const char* name;
    std::string fault;   // a fault rule, or "" for none
    std::string bootloaderVersion;
    std::vector<std::string> boxes;
    std::string lastStatus;
    std::string lastExchange;   // nothing is asked after it
};

void PrintTo(const SFailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class TransferFailureTest : public testing::TestWithParam<SFailureCase> {};

const char* kUpgrading = "Upgrading.... please wait!";

}   // namespace

TEST_P(TransferFailureTest, BoxThenStatus)
{
    const SFailureCase& c = GetParam();
    SSimConfig config;
    config.state = ESimState::kBootloader;
    config.bootloaderVersion = c.bootloaderVersion;
    if (!c.fault.empty())
        config.faults.push_back(FaultRule(c.fault));
    CSimPress press(config);
    std::string last;
    press.model.onExchange = [&](const std::string& exchange, int index) {
        last = exchange + ":" + std::to_string(index);
    };
    EXPECT_EQ(press.Press(), c.boxes.empty() && c.lastStatus == "Upgrade completed!");

    EXPECT_EQ(press.Boxes(), c.boxes);
    EXPECT_EQ(press.LastStatus(), c.lastStatus);
    // The box comes before the phase's status text, and no status text comes after a failed close.
    std::vector<std::string> expected = {"status:Connecting....",
                                         std::string("status:") + kUpgrading};
    expected.insert(expected.end(), c.boxes.begin(), c.boxes.end());
    if (c.lastStatus != kUpgrading)
        expected.push_back("status:" + c.lastStatus);
    EXPECT_EQ(press.events, expected);
    EXPECT_EQ(last, c.lastExchange);
    EXPECT_EQ(press.port.closes, 1);
    EXPECT_TRUE(press.model.violations.empty()) << press.model.violations.front();
}

INSTANTIATE_TEST_SUITE_P(
    Table, TransferFailureTest,
    testing::Values(SFailureCase{"Good181", "", "181", {}, "Upgrade completed!", "e7:0"},
                    SFailureCase{"Version179", "", "179", {}, "Communication error 13!", "e5:0"},
                    SFailureCase{"EepromWriteAnswersWrong",
                                 "wrong@eeprom-write:0+",
                                 "181",
                                 {},
                                 "Upgrade completed!",
                                 "e7:0"},
                    SFailureCase{"FlashVerifyFirstByte",
                                 "wrong@flash-verify:0",
                                 "181",
                                 {"box16:Communication error 15b"},
                                 "Communication error 15!",
                                 "flash-verify:0"},
                    SFailureCase{"FlashVerifySilent",
                                 "silence@flash-verify:9",
                                 "181",
                                 {"box16:Communication error 15b"},
                                 "Communication error 15!",
                                 "flash-verify:9"},
                    SFailureCase{"EepromVerifyCorrupt",
                                 "corrupt@eeprom-verify:3",
                                 "181",
                                 {"box16:Communication error 17b"},
                                 "Communication error 17!",
                                 "eeprom-verify:3"},
                    SFailureCase{"FinishWrongEcho",
                                 "wrong@e7",
                                 "181",
                                 {"box16:Communication error e2"},
                                 kUpgrading,
                                 "e7:0"}),
    [](const testing::TestParamInfo<SFailureCase>& info) { return std::string(info.param.name); });

namespace {

struct SVersionCase {
    const char* name;
    std::vector<std::uint8_t> reply;
    bool failRead;
    std::uint8_t version;
};

void PrintTo(const SVersionCase& c, std::ostream* os)
{
    *os << c.name;
}

class BootloaderVersionTest : public testing::TestWithParam<SVersionCase> {};

}   // namespace

TEST_P(BootloaderVersionTest, DecodesStoresAndDecides)
{
    const SVersionCase& c = GetParam();
    CRecorder recorder;
    if (c.failRead)
        recorder.FailRead();
    else
        recorder.Reply(c.reply);
    const bool known = c.version == 180 || c.version == 181;
    for (int b = 0; known && b < 504; ++b)
        recorder.Reply({0x5A});   // the write frames' answers
    CDeviceLink link(&recorder, &recorder);
    g_bootloaderVersion = 0;
    link.BootloaderUpgrade();   // the rest of the transfer meets silence

    EXPECT_EQ(g_bootloaderVersion, c.version);
    if (known) {
        // Past the version: the writes went out, and the first verify met silence.
        EXPECT_EQ(recorder.writes.size(), 1u + 504 + 1);
        EXPECT_EQ(recorder.Boxes(), std::vector<std::string>{"box16:Communication error 15b"});
        EXPECT_NE(recorder.Trace().find(c.version == 181 ? "R65[]" : "R66[]"), std::string::npos);
    } else {
        // Stopped right after the 0xE5 exchange: nothing further is sent, and no box.
        EXPECT_EQ(recorder.writes.size(), 1u);
        EXPECT_TRUE(recorder.Boxes().empty());
        EXPECT_EQ(recorder.Statuses().back(), "Communication error 13!");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BootloaderVersionTest,
                         testing::Values(SVersionCase{"V180", {'1', '8', '0'}, false, 180},
                                         SVersionCase{"V181", {'1', '8', '1'}, false, 181},
                                         SVersionCase{"V179", {'1', '7', '9'}, false, 179},
                                         SVersionCase{"V182", {'1', '8', '2'}, false, 182},
                                         // One-byte arithmetic: 436 - 256 = 180.
                                         SVersionCase{"V436", {'4', '3', '6'}, false, 180},
                                         // Three zero cells: (100 + 10 + 1) * -48 mod 256.
                                         SVersionCase{"Silent", {}, false, 48},
                                         // The missing digit stays a zero cell: 180 - 48.
                                         SVersionCase{"ShortReply", {'1', '8'}, false, 132},
                                         SVersionCase{"FailedRead", {}, true, 255}),
                         [](const testing::TestParamInfo<SVersionCase>& info) {
                             return std::string(info.param.name);
                         });
