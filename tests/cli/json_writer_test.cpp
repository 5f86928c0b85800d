// The station's report lines and the bench's replay script come from one JSON writer; these
// pin the bytes each of them had when they were written by hand.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "station/json_writer.h"
#include "station/road_event.h"

namespace {

// Drives CJsonWriter through small call sequences and compares the exact text, then sends one
// SRoadEvent through RoadEventJson and back through ParseRoadEvent. Each row's function gets a new
// writer, so no nesting or comma state passes from one case to the next.
struct SWriterCase {
    // Becomes the test's name, so it must be unique in the table and hold only characters
    // GoogleTest accepts there.
    const char* name;
    std::function<void(CJsonWriter&)> write;
    const char* text;
};

class JsonWriterTest : public testing::TestWithParam<SWriterCase> {};

TEST_P(JsonWriterTest, WritesCompactJson)
{
    CJsonWriter json;
    GetParam().write(json);
    EXPECT_EQ(json.Text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonWriterTest,
    testing::Values(
        SWriterCase{"EmptyObject", [](CJsonWriter& j) { j.BeginObject().EndObject(); }, "{}"},
        SWriterCase{"EmptyArray", [](CJsonWriter& j) { j.BeginArray().EndArray(); }, "[]"},
        SWriterCase{"ObjectMembers",
                    [](CJsonWriter& j) {
                        // The calls name only keys and values; the colons and the comma before "n"
                        // come from the writer.
                        j.BeginObject().Key("a").String("x").Key("n").Number(-3).EndObject();
                    },
                    R"({"a":"x","n":-3})"},
        SWriterCase{"ReplayScript",
                    [](CJsonWriter& j) {
                        j.BeginArray();
                        j.BeginArray().String("ee").Number(1).EndArray();
                        // The second inner array needs a comma before it, although the inner array
                        // just closed had its own count of elements. The digits stay quoted
                        // because they go in through String.
                        j.BeginArray().String("53560d").Number(4).EndArray();
                        j.EndArray();
                    },
                    R"([["ee",1],["53560d",4]])"},
        SWriterCase{"NestedInObject",
                    [](CJsonWriter& j) {
                        j.BeginObject().Key("list").BeginArray().Number(1).Number(2).EndArray();
                        // Closing the list must bring the writer back to the outer object, so that
                        // this key gets its comma.
                        j.Key("o").BeginObject().EndObject().EndObject();
                    },
                    R"({"list":[1,2],"o":{}})"},
        SWriterCase{
            "TextsEscaped",
            [](CJsonWriter& j) { j.String(std::string("q\"b\\n\nr\rt\t\x01\x7f\xc3\xa9", 14)); },
            "\"q\\\"b\\\\n\\nr\\rt\\t\\u0001\\u007f\xc3\xa9\""}),
    [](const testing::TestParamInfo<SWriterCase>& info) { return info.param.name; });

TEST(RoadEventJson, ABoxLineAsTheReportKeepsIt)
{
    SRoadEvent event;
    event.time = "2026-12-25T16:48:03.125Z";
    event.port = "/dev/ttyUSB0";
    event.kind = ERoadEventKind::kBox;
    event.text = "Communication error 15b";
    event.style = 16;
    // Fixes the member order as well as the values, since the whole line is compared as text.
    EXPECT_EQ(RoadEventJson(event),
              R"({"time":"2026-12-25T16:48:03.125Z","port":"/dev/ttyUSB0","kind":"box",)"
              R"("text":"Communication error 15b","style":16})");
    const std::optional<SRoadEvent> back = ParseRoadEvent(RoadEventJson(event));
    // Stops here if the line did not parse, because reading an empty optional below would be
    // undefined.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text, event.text);
    EXPECT_EQ(back->style, 16u);
}

// The road leaves the process as a word in progress and end lines, and the station reads it
// back from a road's process: each road must come back as itself.
TEST(RoadEventJson, TheRoadReadsBackAsWritten)
{
    for (const ERoad road : {ERoad::kNone, ERoad::kBootloader, ERoad::kSocket}) {
        for (const ERoadEventKind kind : {ERoadEventKind::kProgress, ERoadEventKind::kEnd}) {
            SRoadEvent event;
            event.kind = kind;
            event.road = road;
            const std::string line = RoadEventJson(event);
            EXPECT_NE(line.find(std::string("\"road\":\"") + RoadName(road) + "\""),
                      std::string::npos)
                << line;
            const std::optional<SRoadEvent> back = ParseRoadEvent(line);
            ASSERT_TRUE(back) << line;
            EXPECT_EQ(back->road, road) << line;
        }
    }
}

}   // namespace
