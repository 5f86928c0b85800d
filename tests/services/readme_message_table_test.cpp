// The README's message table is the table of meanings the windows and korvel-update show, word
// for word and in the same order, so that what a user reads before a press is what the press
// says after it. On a difference the expected table is printed whole, ready to paste.

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "services/failure_meanings.h"

namespace {

constexpr char kTableHead[] = "| message | meaning | what to do |";

std::string Row(const SFailureMeaning& entry)
{
    return std::string("| \"") + entry.text + "\" | " + entry.meaning + " | " + entry.advice +
           " |\n";
}

std::string ExpectedTable()
{
    std::string table = std::string(kTableHead) + "\n|---|---|---|\n";
    for (const SFailureMeaning& entry : FailureMeanings())
        table += Row(entry);
    return table + Row(kDeclinedSocketRoad);
}

// The README's table: its head row and every row after it up to the first line that is none.
std::string ReadmeTable()
{
    std::ifstream readme(KORVEL_README);
    std::string table;
    std::string line;
    while (std::getline(readme, line) && line != kTableHead) {
    }
    if (!readme)
        return table;
    do
        table += line + "\n";
    while (std::getline(readme, line) && line.rfind('|', 0) == 0);
    return table;
}

}   // namespace

TEST(ReadmeMessageTable, SaysWhatTheTableOfMeaningsSays)
{
    for (const SFailureMeaning& entry : FailureMeanings())
        for (const char* words : {entry.text, entry.meaning, entry.advice})
            ASSERT_EQ(std::string(words).find('|'), std::string::npos)
                << "a bar would split the README's row: " << words;
    const std::string expected = ExpectedTable();
    // Printed raw rather than as a diff of escaped strings, so it can go into the README as is.
    EXPECT_TRUE(ReadmeTable() == expected)
        << KORVEL_README " has another message table than the table of meanings; this one:\n"
        << expected;
}
