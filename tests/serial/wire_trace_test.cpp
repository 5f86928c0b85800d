// The wire trace file as a reader sees it: DTR edges are notes, beside the transfers and never
// read as one, so that tools that take only the bytes keep working.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "serial/traced_port.h"
#include "tests/support/scratch_folder.h"

namespace {

std::vector<std::string> TextLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(WireTraceFile, DtrEdgesAreNotesBesideTheTransfers)
{
    CScratchFolder folder;
    const std::string path = folder.File("wire.trace");
    {
        CWireTraceFile trace(path);
        ASSERT_TRUE(trace.IsOpen()) << trace.Error();
        trace.OnDtr(true, true);
        trace.OnDtr(false, false);   // a port without a DTR signal
        const std::uint8_t probe = 0xEE;
        trace.OnTransfer('>', 1, &probe, 1);
    }
    const std::vector<std::string> lines = TextLines(path);
    ASSERT_EQ(lines.size(), 3u);
    const std::vector<std::string> notes = {"# DTR off", "# DTR on (the port refused)"};
    SWireTraceEntry entry;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(lines[i].substr(lines[i].find('#')), notes[i]);
        EXPECT_FALSE(ParseWireTraceEntry(lines[i], &entry)) << lines[i];
    }
    ASSERT_TRUE(ParseWireTraceEntry(lines[2], &entry)) << lines[2];
    EXPECT_EQ(entry.direction, '>');
    EXPECT_EQ(entry.bytes, std::vector<std::uint8_t>{0xEE});
}

}   // namespace
