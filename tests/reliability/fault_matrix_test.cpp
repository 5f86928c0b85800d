// Every cell of the fault matrix as a whole press over the in-memory port, in virtual time: the
// texts and boxes in their order, the press within what its timeouts allow (and, after a
// hang-up, without waiting for anything more), the port closed afterwards, and a transfer that
// fails asking nothing more.

#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "services/failure_meanings.h"
#include "services/press_record.h"
#include "tests/reliability/fault_matrix.h"
#include "tests/support/fault_rule.h"
#include "tests/support/sim_press.h"
#include "update/update_procedure.h"

namespace {

class FaultMatrixTest : public testing::TestWithParam<SMatrixCell> {};

// The last exchange of a press that meets the bootloader at once: its close when the transfer
// goes through, else the exchange whose answer failed, for nothing is asked after a failure. An
// extra byte in a write answer, which is never judged, is found by the phase's first verify; a
// write phase whose answers stop coming gives up at the third of them.
std::string TransferStop(const SMatrixCell& cell)
{
    if (ExpectsCompletion(cell))
        return "e7:0";
    const SFaultRule rule = FaultRule(cell.faults.front());
    const std::string write = "-write";
    if (rule.kind == EFaultKind::kGarbage && rule.exchange.ends_with(write))
        return rule.exchange.substr(0, rule.exchange.size() - write.size()) + "-verify:0";
    const bool answersStop =
        rule.kind == EFaultKind::kSilence || rule.kind == EFaultKind::kShortReply;
    if (answersStop && rule.onward && rule.exchange.ends_with(write))
        return rule.exchange + ":" + std::to_string(rule.index + 2);
    return rule.exchange + ":" + std::to_string(rule.index);
}

TEST_P(FaultMatrixTest, ShowsTheFailureItsPlaceDeserves)
{
    const SMatrixCell& cell = GetParam();
    SCOPED_TRACE(cell.why ? cell.why : "");
    CSimPress press(MatrixProgrammer(cell));
    std::uint64_t lastExchangeMs = 0;
    std::string lastExchange;
    press.model.onExchange = [&](const std::string& exchange, int index) {
        lastExchangeMs = press.clock.NowMs();
        lastExchange = exchange + ":" + std::to_string(index);
    };

    EXPECT_EQ(press.Press(), ExpectsCompletion(cell));

    EXPECT_EQ(press.events, SpellEvents(cell.expected));
    EXPECT_FALSE(press.port.IsOpen());
    EXPECT_EQ(press.port.closes, 1);
    EXPECT_LE(press.clock.NowMs(), LongestPressMs());
    // An unplugged line is noticed at the next exchange: nothing after it waits for a reply.
    if (press.model.HungUp()) {
        EXPECT_LT(press.clock.NowMs() - lastExchangeMs, kReplyTimeoutMs);
    }
    // The transfer's frames stay well-formed whatever the answers, and stop at a failure.
    if (cell.road == EMatrixRoad::kInBootloader) {
        EXPECT_TRUE(press.model.violations.empty()) << press.model.violations.front();
        EXPECT_EQ(lastExchange, TransferStop(cell));
    }
}

INSTANTIATE_TEST_SUITE_P(Cells, FaultMatrixTest, testing::ValuesIn(FaultMatrix()),
                         [](const testing::TestParamInfo<SMatrixCell>& info) {
                             return CellName(info.param);
                         });

// The matrix reaches every exchange the model knows, with each of the five faults the line
// can bring.
TEST(FaultMatrixCoverage, EveryExchangeKindMeetsEveryLineFault)
{
    std::set<std::pair<EFaultKind, std::string>> covered;
    for (const SMatrixCell& cell : FaultMatrix()) {
        for (const std::string& text : cell.faults) {
            const SFaultRule rule = FaultRule(text);
            covered.insert({rule.kind, rule.exchange});
        }
    }
    for (const std::string& exchange : ExchangeKindNames())
        for (const EFaultKind kind :
             {EFaultKind::kSilence, EFaultKind::kWrongByte, EFaultKind::kShortReply,
              EFaultKind::kGarbage, EFaultKind::kHangUp})
            EXPECT_TRUE(covered.count({kind, exchange}))
                << FaultRuleText({kind, exchange, 0, false});
}

// Whatever a faulted press shows, the front ends have words for: every failure text has its
// meaning, and every press that fails ends with a detail line.
TEST(FaultMatrixCoverage, EveryFailureHasItsMeaningAndADetailLine)
{
    for (const SMatrixCell& cell : FaultMatrix()) {
        SCOPED_TRACE(CellName(cell));
        CPressRecord record;
        for (const std::string& event : SpellEvents(cell.expected)) {
            const std::string text = event.substr(event.find(':') + 1);
            const bool status = event.rfind("status:", 0) == 0;
            const unsigned style = status ? 0 : unsigned(std::stoul(event.substr(3)));
            if (status)
                record.NoteStatus(text);
            else
                record.NoteBox(text, style, style == kBoxYesNo ? kAnswerYes : kAnswerOk);
            if (text.rfind("Communication error", 0) == 0 || style == kBoxIconHand) {
                EXPECT_NE(FindFailureMeaning(text), nullptr) << text;
            }
        }
        SPressOutcome outcome;
        outcome.portOpened = true;
        outcome.upgraded = ExpectsCompletion(cell);
        // A completed road leaves at most its closing instruction; every other press says why.
        const std::string detail = record.Detail("COM3", outcome);
        if (outcome.upgraded)
            EXPECT_TRUE(detail.empty() || detail.rfind("Upgrade completed!", 0) == 0) << detail;
        else
            EXPECT_FALSE(detail.empty());
    }
}

}   // namespace
