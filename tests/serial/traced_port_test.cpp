// The wire trace keeps the system's reason beside a failed transfer's "!", and still reads back
// as the transfer it was.

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "serial/port_stand_in.h"
#include "serial/traced_port.h"
#include "tests/support/scratch_folder.h"

namespace {

// A line whose reads fail, as one whose other end has gone.
class CBrokenLine final : public CPortStandIn {
public:
    std::int32_t Read(std::int32_t, std::uint8_t*) override { return -1; }
};

struct SReasonCase {
    const char* reason;   // what the port below keeps for the failure
    const char* line;     // the trace's line for it, after its time
};

class TracedFailure : public testing::TestWithParam<SReasonCase> {};

TEST_P(TracedFailure, StandsBesideItsBangAndReadsBack)
{
    CScratchFolder dir;
    const std::string path = dir.File("wire.trace");
    {
        CWireTraceFile trace(path);
        ASSERT_TRUE(trace.IsOpen()) << trace.Error();
        CBrokenLine broken;
        CTracedPort port(broken, trace, [&] { return std::string(GetParam().reason); });
        std::uint8_t reply[3] = {};
        EXPECT_EQ(port.Read(3, reply), -1);
    }
    std::ifstream file(path);
    std::string line;
    ASSERT_TRUE(std::getline(file, line));
    EXPECT_EQ(line.substr(line.find('<')), GetParam().line);
    SWireTraceEntry parsed;
    ASSERT_TRUE(ParseWireTraceEntry(line, &parsed)) << line;
    EXPECT_EQ(parsed.direction, '<');
    EXPECT_EQ(parsed.result, -1);
    EXPECT_EQ(parsed.requested, 3);
    EXPECT_TRUE(parsed.bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(Reasons, TracedFailure,
                         testing::Values(SReasonCase{"Input/output error",
                                                     "< !/3  Input/output error"},
                                         SReasonCase{"the line hung up", "< !/3  the line hung up"},
                                         // A port that keeps no reason: the line as it was.
                                         SReasonCase{"", "< !/3"}));

}   // namespace
