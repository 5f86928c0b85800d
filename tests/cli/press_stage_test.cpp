// Where a stopped press stood comes from the procedure's stages and the question's answer; the
// words on the status line move nothing.

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/cli_front_end.h"
#include "cli/press_stage.h"

namespace {

// One press replayed in order: the stages in `before`, then the answer if there is one, then the
// stages in `after`. `line` is all that follows "Stopped by Ctrl-C ", so each case spells out its
// full sentence.
struct SStageCase {
    const char* name;
    std::vector<EPressStage> before;   // stages before the question, if one is asked
    // In the table `{}` leaves this empty, which means the question was never put. That is not the
    // same as a no: Connecting and SocketDeclined note the same stage, yet only the second, with
    // kAnswerNo, expects ERoad::kSocket.
    std::optional<int> answer;
    std::vector<EPressStage> after;
    ERoad road;
    const char* line;
};

// The tail shared by the NotBegun and Connecting sentences, so finding it proves that nothing was
// written but not which of the two stages the press stood at.
constexpr const char* kNothingWritten =
    "nothing was written to the programmer; run korvel-update again.";

class PressStageTest : public testing::TestWithParam<SStageCase> {};

TEST_P(PressStageTest, SaysWhereThePressStood)
{
    const SStageCase& c = GetParam();
    CPressStage stage;
    for (EPressStage s : c.before)
        stage.NoteStage(s);
    // The test is for an answer being present, not for its value, so a no reaches NoteQuestion
    // whatever number kAnswerNo has.
    if (c.answer)
        stage.NoteQuestion(*c.answer);
    for (EPressStage s : c.after)
        stage.NoteStage(s);
    EXPECT_EQ(stage.Road(), c.road);
    EXPECT_EQ(stage.InterruptedWords("Ctrl-C"), std::string("Stopped by Ctrl-C ") + c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, PressStageTest,
    testing::Values(
        SStageCase{"NotBegun",
                   {},
                   {},
                   {},
                   ERoad::kNone,
                   "before the press began: nothing was written to the programmer; run "
                   "korvel-update again."},
        SStageCase{
            "Connecting",
            {EPressStage::kConnecting},
            {},
            {},
            ERoad::kNone,
            "while connecting: nothing was written to the programmer; run korvel-update again."},
        SStageCase{"BootloaderTransfer",
                   {EPressStage::kConnecting, EPressStage::kBootloaderTransfer},
                   {},
                   {},
                   ERoad::kBootloader,
                   "at the start of the bootloader transfer: the programmer waits in its "
                   "bootloader; run korvel-update again to finish."},
        SStageCase{"SocketDeclined",
                   {EPressStage::kConnecting},
                   kAnswerNo,
                   {},
                   ERoad::kSocket,
                   "at the question about the ZIP socket: nothing was started and nothing on the "
                   "programmer changed; run korvel-update again when the blank chip is in the ZIP "
                   "socket."},
        SStageCase{"SocketSetup",
                   {EPressStage::kConnecting},
                   kAnswerYes,
                   {EPressStage::kSocketTransfer},
                   ERoad::kSocket,
                   "during the set-up of the chip in the ZIP socket: the chip in the ZIP socket is "
                   "not finished and the programmer itself is unchanged; run korvel-update again "
                   "to program the chip from the start."}),
    [](const testing::TestParamInfo<SStageCase>& info) { return info.param.name; });

TEST(CliFrontEndStageTest, FollowsStagesNotStatusTexts)
{
    // Declared before the front end, which holds its address, so that the flag outlives it.
    std::atomic<bool> stop{false};
    CCliFrontEnd frontEnd(EAnswerMode::kNo, false, &stop);
    // Texts of the kind a real road shows. If either counted as a stage, the road or the words
    // checked next would change.
    frontEnd.SetWindowText("Connecting....");
    frontEnd.SetWindowText("Upgrading.... please wait!");
    EXPECT_EQ(frontEnd.Road(), ERoad::kNone);
    EXPECT_NE(frontEnd.InterruptedWords("Ctrl-C").find(kNothingWritten), std::string::npos);

    // The counterpart of the check above: a reported stage does change the words, so the earlier
    // result is not just a front end that ignores everything.
    frontEnd.ReportStage(EPressStage::kConnecting);
    EXPECT_NE(frontEnd.InterruptedWords("Ctrl-C").find("while connecting"), std::string::npos);

    // After the stop request the refused transfer's stages are no stage of the press.
    stop = true;
    // The BootloaderTransfer case above gets ERoad::kBootloader from this same stage. Here the
    // road stays kNone, because the flag was set before the report.
    frontEnd.ReportStage(EPressStage::kBootloaderTransfer);
    EXPECT_EQ(frontEnd.Road(), ERoad::kNone);
    frontEnd.ShowHeldTexts();
}

}   // namespace
