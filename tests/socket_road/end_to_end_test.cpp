// korvel-update as a user runs it, against the simulator on a pseudo-terminal with firmware
// 120: the socket road over a real serial line, from the question to the chip's contents.

#include <algorithm>

#include <gtest/gtest.h>

#include "socket_fixture.h"
#include "tests/support/cli_run.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/served_programmer.h"

namespace {

const std::string kQuestion = "Put PIC 18F252 in ZIP socket and remove ICSP jumper.";
const std::string kCompletion = "Upgrade completed! Remove power and put PIC18F252 in DIL socket.";

SSimConfig Firmware120()
{
    SSimConfig config;
    config.firmwareVersion = 120;
    return config;
}

// One korvel-update run against a fresh simulated programmer; the model is read after the
// host has stopped serving it.
struct SRun {
    SCliResult result;
    CServedProgrammer programmer{Firmware120()};
    const CProgrammerModel& model = programmer.model;
};

void RunUpdater(SRun& run, const std::string& answer)
{
    CScratchFolder
        workingDirectory;   // no settings file there: the port comes from the command line
    run.result = RunCli({"--port", run.programmer.Port(), answer}, workingDirectory.Path());
    run.programmer.host.Stop();
}

}   // namespace

TEST(SocketEndToEndTest, YesProgramsTheSocketedChipWithTheCarriedFirmware)
{
    SRun run;
    RunUpdater(run, "--yes");
    EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_EQ(run.result.OutTextLines(),
              (std::vector<std::string>{"Connecting....", "Upgrading.... please wait!",
                                        "Current operation"}));
    EXPECT_EQ(run.result.ErrTextLines(), (std::vector<std::string>{kQuestion, kCompletion}));
    EXPECT_TRUE(run.model.violations.empty()) << run.model.violations.front();

    const std::uint8_t* image = UsableImage();
    const SSocketChip& chip = run.model.chip;
    const auto programDiffers =
        std::mismatch(chip.programMemory.begin(), chip.programMemory.end(), image);
    EXPECT_EQ(programDiffers.first, chip.programMemory.end())
        << "program memory differs from offset "
        << programDiffers.first - chip.programMemory.begin();
    EXPECT_TRUE(std::equal(chip.eeprom.begin(), chip.eeprom.end(), image + 0x1FF00));
    EXPECT_TRUE(chip.configured);
}

TEST(SocketEndToEndTest, NoEndsAfterConnecting)
{
    SRun run;
    RunUpdater(run, "--no");
    EXPECT_EQ(run.result.exitCode, 1) << run.result.err;
    EXPECT_EQ(run.result.OutTextLines(), std::vector<std::string>{"Connecting...."});
    ASSERT_EQ(run.result.ErrTextLines().size(), 2u) << "the question, then the summary line";
    EXPECT_EQ(run.result.ErrTextLines().front(), kQuestion);
    EXPECT_EQ(run.model.exchangeCounts.count("setup-88"), 0u);
    EXPECT_EQ(run.model.exchangeCounts.count("dv"), 0u);
}
