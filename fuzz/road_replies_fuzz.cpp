// A whole press against a programmer that answers whatever the fuzzer says: any bytes, cut
// anywhere, lines that fail. Whatever comes, the press must end, close its port, keep its
// progress within bounds and say only the system's own texts; and it may say a road completed
// only when every block came back as the image holds it.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "bootloader/bootloader_protocol.h"
#include "fuzz/scripted_line.h"
#include "image/firmware_image.h"
#include "socket_road/swapped_pairs.h"
#include "update/update_procedure.h"

namespace {

// The most reads a press can make: the socket road's 2260 with a margin. A press that makes
// more is looping.
constexpr int kMostReads = 2400;

const std::set<std::string>& OwnTexts()
{
    static const std::set<std::string> texts = [] {
        std::set<std::string> all = {
            "Connecting....",
            "Upgrading.... please wait!",
            "Upgrade completed!",
            "Current operation",
            "Device could not be updated any more! Max update num reached!",
            "Unknown device state! Please check your hardware!",
            "Put PIC 18F252 in ZIP socket and remove ICSP jumper.",
            "Upgrade completed! Remove power and put PIC18F252 in DIL socket.",
            "Communication error 2!",
            "Communication error 3",
            "Communication error 4"};
        for (int step = 5; step <= 17; ++step)
            all.insert("Communication error " + std::to_string(step) + "!");
        for (const char* lettered :
             {"e1",  "e2",  "e11", "5a",  "5b",  "5c",  "5d",  "5e",  "6a",  "6b",
              "7a",  "7b",  "8a",  "8b",  "9a",  "9b",  "10a", "10b", "11a", "12a",
              "12b", "12c", "12d", "12e", "12f", "14a", "15a", "15b", "16a", "17a",
              "17b", "w1",  "w2",  "w3",  "w4",  "w5",  "w6",  "w7"})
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

// `length` image bytes from `offset`, pairs swapped when the socket road carries them so.
std::vector<std::uint8_t> ImageBlock(std::size_t offset, std::size_t length, bool swapped)
{
    const std::uint8_t* bytes = FirmwareImage::image + offset;
    std::vector<std::uint8_t> block(bytes, bytes + length);
    if (swapped)
        CopySwappedPairs(bytes, length, block.data());
    return block;
}

// A completed road claims the programmer holds the image: every block it verified must have
// come back whole and equal to the image, whatever else the line did. The bootloader road's
// verify replies are its only reads of 65 or 66 bytes; the socket road's are its 32-byte reads
// with no request before them.
void RequireVerifiedImage(const CScriptedLine& line, bool socketRoad)
{
    std::vector<std::vector<std::uint8_t>> expected;
    if (socketRoad) {
        for (std::size_t b = 0; b < kProgramAreaSize / kSocketBlockBytes; ++b)
            expected.push_back(
                ImageBlock(kProgramAreaOffset + kSocketBlockBytes * b, kSocketBlockBytes, true));
        for (std::size_t b = 0; b < kEepromAreaSize / kSocketBlockBytes; ++b)
            expected.push_back(
                ImageBlock(kEepromAreaOffset + kSocketBlockBytes * b, kSocketBlockBytes, true));
    } else {
        for (std::size_t b = 0; b < (kProgramAreaSize - kBootloaderAreaSize) / kBlockBytes; ++b)
            expected.push_back(
                ImageBlock(kBootloaderAreaSize + kBlockBytes * b, kBlockBytes, false));
        for (std::size_t b = 0; b < kEepromAreaSize / kBlockBytes; ++b)
            expected.push_back(ImageBlock(kEepromAreaOffset + kBlockBytes * b, kBlockBytes, false));
    }
    std::size_t block = 0;
    for (const CScriptedLine::SRead& read : line.log) {
        const bool verify = socketRoad
                                ? read.asked == std::int32_t{kSocketBlockBytes} && !read.afterWrite
                                : read.asked == 65 || read.asked == 66;
        if (!verify)
            continue;
        Require(block < expected.size(), "no more blocks verified than the road has");
        const std::vector<std::uint8_t>& wanted = expected[block++];
        Require(read.bytes.size() >= wanted.size() &&
                    std::equal(wanted.begin(), wanted.end(), read.bytes.begin()),
                "a completed road read every block back as the image holds it");
    }
    Require(block == expected.size(), "a completed road verified every block");
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    UsableImage();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CScriptedLine line(data, size);
    CQuietFrontEnd frontEnd;
    CFrontEnd* previous = InstallFrontEnd(&frontEnd);
    const bool completed = RunUpdateOn(
        line, [](bool) { return true; }, &frontEnd);
    InstallFrontEnd(previous);

    Require(line.closes == 1 && !line.IsOpen(), "the port is closed once at the end");
    Require(line.reads <= kMostReads, "the press ends within the reads a road makes");
    for (const std::string& text : frontEnd.statuses)
        Require(OwnTexts().count(text) == 1, "status texts are the system's own");
    for (const std::string& text : frontEnd.boxes)
        Require(OwnTexts().count(text) == 1, "box texts are the system's own");
    for (const SProgress& report : frontEnd.progress)
        Require(report.done >= 0 && report.done <= report.total, "progress stays within its phase");
    if (completed) {
        const std::string& last = frontEnd.statuses.back();
        Require(last == "Upgrade completed!" || last == "Current operation",
                "a completed road ends with its completion text");
        RequireVerifiedImage(line, last == "Current operation");
    }
    return 0;
}
