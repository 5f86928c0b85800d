// The station's events and the bench's child output come through one line buffer: a pipe
// hands over pieces that do not follow the lines, and a process may end inside one.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "station/text_line_buffer.h"

namespace {

struct SSplitCase {
    const char* name;
    std::vector<std::string> pieces;   // as the reads handed them over
    std::vector<std::string> lines;    // what TakeTextLine gave, in order
    const char* rest;                  // what TakeRest gave at the end; null for none
};

class TextLineBufferTest : public testing::TestWithParam<SSplitCase> {};

TEST_P(TextLineBufferTest, HandsOutWholeLines)
{
    const SSplitCase& c = GetParam();
    CTextLineBuffer buffer;
    std::vector<std::string> lines;
    for (const std::string& piece : c.pieces) {
        buffer.Append(piece.data(), piece.size());
        while (std::optional<std::string> line = buffer.TakeTextLine())
            lines.push_back(*line);
    }
    EXPECT_EQ(lines, c.lines);
    const std::optional<std::string> rest = buffer.TakeRest();
    if (c.rest) {
        ASSERT_TRUE(rest);
        EXPECT_EQ(*rest, c.rest);
    } else {
        EXPECT_FALSE(rest);
    }
    EXPECT_FALSE(buffer.TakeTextLine());
    EXPECT_FALSE(buffer.TakeRest());
}

const std::string kLong(100000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, TextLineBufferTest,
    testing::Values(
        SSplitCase{"OneLine", {"{\"kind\":\"end\"}\n"}, {"{\"kind\":\"end\"}"}, nullptr},
        SSplitCase{"SplitAcrossReads", {"ab", "c\nde", "f\n"}, {"abc", "def"}, nullptr},
        SSplitCase{"SeveralInOneRead", {"a\nb\n\nc\n"}, {"a", "b", "", "c"}, nullptr},
        SSplitCase{"UnterminatedLastLine", {"a\nhalf"}, {"a"}, "half"},
        SSplitCase{"NothingAtAll", {}, {}, nullptr},
        SSplitCase{"CrLfEndsALine", {"a\r\nb\r", "\n"}, {"a", "b"}, nullptr},
        SSplitCase{
            "OtherCrIsKept", {"\rprogress\n", "a\r\r\n", "end\r"}, {"\rprogress", "a\r"}, "end\r"},
        SSplitCase{"VeryLongLine", {kLong, kLong, "\n"}, {kLong + kLong}, nullptr},
        SSplitCase{"ZeroBytePieces", {"", "a", "", "\n"}, {"a"}, nullptr}),
    [](const testing::TestParamInfo<SSplitCase>& info) { return info.param.name; });

}   // namespace
