// korvel-sim as a user drives it, with korvel-update pointed at it: each kind of fault reads as
// its failure text, and --dump leaves what the programmer holds as Intel HEX.

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "image/firmware_file.h"
#include "image/firmware_image.h"
#include "image/intel_hex.h"
#include "services/failure_meanings.h"
#include "tests/support/cli_run.h"
#include "tests/support/image_installed.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sim_press.h"

namespace {

// The simulator's arguments for one fault, and the two texts by which korvel-update should report
// it.
struct SSimFaultCase {
    const char* name;
    std::vector<std::string> simArgs;
    std::string box;      // expected on stderr before the summary line ("" for none)
    std::string status;   // the last status line
};

class SimFaultTest : public testing::TestWithParam<SSimFaultCase> {};

// A file that cannot be opened comes back as an empty string with no error of its own, so the
// callers' checks on the content have to catch it.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}   // namespace

// Starts a simulator with the case's fault, runs one press against its symlink, then checks three
// things: the last status line on stdout, the box on stderr, and the summary that closes stderr.
TEST_P(SimFaultTest, ReadsAsItsFailureText)
{
    const SSimFaultCase& c = GetParam();
    CScratchFolder dir;
    // The case's arguments go into a copy. c.simArgs stays as written in the table, because its
    // last element is read again below.
    std::vector<std::string> args = c.simArgs;
    args.insert(args.end(), {"--symlink", dir.File("programmer"), "-q"});
    CSimProgram sim(args);
    // The press opens the port through the symlink, so it must not start until the simulator
    // reports that it is ready.
    ASSERT_TRUE(sim.Ready()) << sim.Output();

    const SCliResult result = RunCli({"--port", dir.File("programmer"), "--yes"});
    EXPECT_EQ(result.exitCode, 1);
    ASSERT_FALSE(result.OutTextLines().empty());
    EXPECT_EQ(result.OutTextLines().back(), c.status);

    // The box, where there is one, then the summary: what the step's status text means, or
    // the box's meaning where the status line says nothing of the failure.
    std::vector<std::string> errLines = result.ErrTextLines();
    // Without a box the summary must be the only line. With one, other lines may come first, so
    // only the last two places are fixed: the box, then the summary.
    if (c.box.empty()) {
        ASSERT_EQ(errLines.size(), 1u) << result.err;
    } else {
        ASSERT_GE(errLines.size(), 2u) << result.err;
        EXPECT_EQ(errLines[errLines.size() - 2], c.box);
    }
    // A hang-up takes the simulator's pty away with it, as pulling an adapter takes its device.
    const SFailureMeaning* meaning = FindFailureMeaning(c.status);
    // GarbageClose needs this: its last status is still "Upgrading.... please wait!", which is no
    // failure text, so the meaning is looked up from "Communication error e2" instead.
    if (!meaning)
        meaning = FindFailureMeaning(c.box);
    ASSERT_NE(meaning, nullptr);
    // Relies on the fault being the last argument of its case, as in {"--fault",
    // "hangup@flash-write:20"}. An option added after it would make the test expect the ordinary
    // meaning.
    const bool hungUp = c.simArgs.back().starts_with("hangup@");
    // A find result of 0 means the summary begins with the meaning; more text may follow it on the
    // line.
    EXPECT_EQ(errLines.back().find(hungUp ? UnpluggedMeaning(c.status) : meaning->meaning), 0u)
        << errLines.back();
}

// Silence, a short reply, a corrupt block and a repeated block in flash-verify all expect 15b and
// 15: the texts tell which step failed, not in what way.
INSTANTIATE_TEST_SUITE_P(
    Faults, SimFaultTest,
    testing::Values(SSimFaultCase{"Silent",
                                  {"--state", "silent"},
                                  "",
                                  "Unknown device state! Please check your hardware!"},
                    SSimFaultCase{"Exhausted",
                                  {"--state", "exhausted"},
                                  "",
                                  "Device could not be updated any more! Max update num reached!"},
                    SSimFaultCase{"WrongVersionDigits",
                                  {"--state", "bootloader", "--bootloader-version", "179"},
                                  "",
                                  "Communication error 13!"},
                    SSimFaultCase{"SilenceInVerify",
                                  {"--fault", "silence@flash-verify:10"},
                                  "Communication error 15b",
                                  "Communication error 15!"},
                    SSimFaultCase{"WrongByteInEepromVerify",
                                  {"--fault", "wrong@eeprom-verify:2"},
                                  "Communication error 17b",
                                  "Communication error 17!"},
                    SSimFaultCase{"ShortVerify",
                                  {"--fault", "short@flash-verify:0"},
                                  "Communication error 15b",
                                  "Communication error 15!"},
                    SSimFaultCase{"CorruptBlock",
                                  {"--fault", "corrupt@flash-verify:503"},
                                  "Communication error 15b",
                                  "Communication error 15!"},
                    SSimFaultCase{"RepeatedBlock",
                                  {"--fault", "repeat@flash-verify:7"},
                                  "Communication error 15b",
                                  "Communication error 15!"},
                    SSimFaultCase{"GarbageClose",
                                  {"--fault", "garbage@e7"},
                                  "Communication error e2",
                                  "Upgrading.... please wait!"},
                    SSimFaultCase{"HangUpInWrite",
                                  {"--fault", "hangup@flash-write:20"},
                                  "Communication error 14a",
                                  "Communication error 14!"},
                    SSimFaultCase{"SocketSetupSilent",
                                  {"--firmware-version", "120", "--fault", "silence@setup-88"},
                                  "Communication error 5a",
                                  "Communication error 5!"}),
    [](const testing::TestParamInfo<SSimFaultCase>& info) { return std::string(info.param.name); });

// Presses once, stops the simulator, then reads its three dumps back: program memory and EEPROM
// must hold the installed image, and the chip in the socket must still be blank.
TEST(SimDumpTest, DumpHoldsWhatEachRoadWrote)
{
    CScratchFolder temp;
    const std::string symlinkPath = temp.File("programmer");
    const std::string dumps = temp.File("not/yet/there");   // korvel-sim makes it
    const auto dumped = [&](const char* name) { return dumps + "/" + name; };
    {
        CSimProgram sim({"--symlink", symlinkPath, "--dump", dumps, "-q"});
        ASSERT_TRUE(sim.Ready()) << sim.Output();
        // Run without --yes, unlike the fault cases; the check of the socket chip below depends on
        // the socket road not being taken.
        ASSERT_EQ(RunCli({"--port", symlinkPath}).exitCode, 0);
        // The press can end before the simulator has finished its dump, so the test waits for this
        // path before stopping it.
        ASSERT_TRUE(sim.Program().WaitFor(dumped("program-memory.hex"))) << sim.Output();
        EXPECT_EQ(sim.Stop(), 0);
    }

    std::vector<SHexData> spans;
    SHexError error;
    ASSERT_TRUE(ReadIntelHex(ReadFile(dumped("program-memory.hex")), spans, error))
        << error.message;
    // Starts as erased flash, so addresses that no record in the dump covers read as 0xFF.
    std::vector<std::uint8_t> program(kProgramAreaSize, 0xFF);
    // Each span is laid at its own address: one at 0x10 with 3 bytes fills 0x10 to 0x12. at()
    // throws beyond kProgramAreaSize, so a stray record fails the test and does not write past the
    // buffer.
    for (const auto& span : spans)
        for (std::size_t i = 0; i < span.bytes.size(); ++i)
            program.at(span.address + i) = span.bytes[i];

    std::vector<std::uint8_t> chip;
    ASSERT_TRUE(MapIntelHex(ReadFile(dumped("socket-chip.hex")), chip, error)) << error.message;
    EXPECT_TRUE(std::all_of(chip.begin(), chip.begin() + kProgramAreaSize, [](auto b) {
        return b == 0xFF;
    })) << "the socket road did not run, so the chip is blank";
    std::vector<std::uint8_t> eeprom;
    ASSERT_TRUE(MapIntelHex(ReadFile(dumped("eeprom.hex")), eeprom, error)) << error.message;
    // subspan does not check its bounds, so the size has to be established first; a shorter dump
    // ends the test here.
    ASSERT_GE(eeprom.size(), kEepromAreaOffset + kEepromAreaSize);
    // The EEPROM's bytes sit at kEepromAreaOffset in the mapped file, not at its start, so only
    // that slice is compared with the image.
    ExpectImageInstalled(program, std::span(eeprom).subspan(kEepromAreaOffset, kEepromAreaSize));
}
