// A whole press against a programmer that answers whatever the fuzzer says: any bytes, cut
// anywhere, lines that fail. Whatever comes, the press must end, close its port, keep its
// progress within bounds and say only the system's own texts.

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <set>
#include <string>

#include "fuzz/scripted_line.h"
#include "image/firmware_image.h"
#include "update/update_procedure.h"

namespace {

// The most reads a press can make: the socket road's 2260 with a margin. A press that makes
// more is looping.
constexpr int kMostReads = 2400;

const std::set<std::string>& OwnTexts()
{
    static const std::set<std::string> texts = [] {
        std::set<std::string> all = {
            "Connecting....", "Upgrading.... please wait!", "Upgrade completed!",
            "Current operation",
            "Device could not be updated any more! Max update num reached!",
            "Unknown device state! Please check your hardware!",
            "Put PIC 18F252 in ZIP socket and remove ICSP jumper.",
            "Upgrade completed! Remove power and put PIC18F252 in DIL socket.",
            "Communication error 2!", "Communication error 3", "Communication error 4"};
        for (int step = 5; step <= 17; ++step)
            all.insert("Communication error " + std::to_string(step) + "!");
        for (const char* lettered :
             {"e1", "e2", "e11", "5a", "5b", "5c", "5d", "5e", "6a", "6b", "7a", "7b", "8a", "8b",
              "9a", "9b", "10a", "10b", "11a", "12a", "12b", "12c", "12d", "12e", "12f", "14a",
              "15a", "15b", "16a", "17a", "17b", "w1", "w2", "w3", "w4", "w5", "w6", "w7"})
            all.insert(std::string("Communication error ") + lettered);
        return all;
    }();
    return texts;
}

void Require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FirmwareImage::Descramble();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CScriptedLine line(data, size);
    CQuietFrontEnd frontEnd;
    CFrontEnd* previous = InstallFrontEnd(&frontEnd);
    const bool completed = RunUpdateOn(line, [](bool) { return true; }, &frontEnd);
    InstallFrontEnd(previous);

    Require(line.closes == 1 && !line.IsOpen(), "the port is closed once at the end");
    Require(line.reads <= kMostReads, "the press ends within the reads a road makes");
    for (const std::string& text : frontEnd.statuses)
        Require(OwnTexts().count(text) == 1, "status texts are the system's own");
    for (const std::string& text : frontEnd.boxes)
        Require(OwnTexts().count(text) == 1, "box texts are the system's own");
    for (const SProgress& report : frontEnd.progress)
        Require(report.done >= 0 && report.done <= report.total, "progress stays within its phase");
    Require(!completed || (frontEnd.statuses.back() == "Upgrade completed!" ||
                           frontEnd.statuses.back() == "Current operation"),
            "a completed road ends with its completion text");
    return 0;
}
