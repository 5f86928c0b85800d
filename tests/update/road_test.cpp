// The road is typed from the probe's decision to every view, and becomes a word only where it
// leaves the process: the word each road is written as must read back as that road, and every
// phase, stage and choice must name the road it belongs to.

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "update/front_end.h"
#include "update/programmer_answer.h"
#include "update/road.h"

namespace {

struct SRoadWordCase {
    ERoad road;
    const char* word;   // as reports, records and events have it
};

class RoadWordTest : public testing::TestWithParam<SRoadWordCase> {};

TEST_P(RoadWordTest, NameAndParseRoundTrip)
{
    const SRoadWordCase& c = GetParam();
    EXPECT_STREQ(RoadName(c.road), c.word);
    EXPECT_EQ(ParseRoad(c.word), c.road);
    EXPECT_EQ(ParseRoad(RoadName(c.road)), c.road);
}

INSTANTIATE_TEST_SUITE_P(Roads, RoadWordTest,
                         testing::Values(SRoadWordCase{ERoad::kNone, ""},
                                         SRoadWordCase{ERoad::kBootloader, "bootloader"},
                                         SRoadWordCase{ERoad::kSocket, "socket"}));

TEST(RoadWord, AWordThatNamesNoRoadIsNone)
{
    // A check's row word and near misses are no road: nothing may be read into them.
    for (const char* word : {"check", "Bootloader", "socket ", "bootloader road"})
        EXPECT_EQ(ParseRoad(word), ERoad::kNone) << word;
}

TEST(RoadOf, EveryPhaseStageAndChoiceNamesItsRoad)
{
    const std::pair<EPhase, ERoad> phases[] = {
        {EPhase::kFlashWrite, ERoad::kBootloader},  {EPhase::kFlashVerify, ERoad::kBootloader},
        {EPhase::kEepromWrite, ERoad::kBootloader}, {EPhase::kEepromVerify, ERoad::kBootloader},
        {EPhase::kProgramWrite, ERoad::kSocket},    {EPhase::kProgramVerify, ERoad::kSocket},
        {EPhase::kDataEepromWrite, ERoad::kSocket}, {EPhase::kDataEepromVerify, ERoad::kSocket},
        {EPhase::kConfiguration, ERoad::kSocket},
    };
    for (const auto& [phase, road] : phases)
        EXPECT_EQ(RoadOf(phase), road) << PhaseName(phase);

    EXPECT_EQ(RoadOf(EPressStage::kConnecting), ERoad::kNone);
    EXPECT_EQ(RoadOf(EPressStage::kBootloaderTransfer), ERoad::kBootloader);
    EXPECT_EQ(RoadOf(EPressStage::kSocketTransfer), ERoad::kSocket);

    const std::pair<ERoadChoice, ERoad> choices[] = {
        {ERoadChoice::kNoAnswer, ERoad::kNone},
        {ERoadChoice::kUnknownState, ERoad::kNone},
        {ERoadChoice::kExhausted, ERoad::kNone},
        {ERoadChoice::kVersionFailed, ERoad::kNone},
        {ERoadChoice::kTransfer, ERoad::kBootloader},
        {ERoadChoice::kPlainEntry, ERoad::kBootloader},
        {ERoadChoice::kChallengeEntry, ERoad::kBootloader},
        {ERoadChoice::kSocket, ERoad::kSocket},
    };
    for (const auto& [choice, road] : choices)
        EXPECT_EQ(RoadOf(choice), road) << int(choice);
}

}   // namespace
