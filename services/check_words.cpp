#include "services/check_words.h"

#include <cstdio>

#include "bootloader/bootloader_version.h"
#include "update/state_probe.h"

namespace {

struct SCheckWords {
    ERoadChoice road;
    // The line; %u is the firmware version where the road depends on it.
    const char* line;
};

constexpr SCheckWords kCheckWords[] = {
    {ERoadChoice::kNoAnswer,
     "The state probe did not go through: a press would end with \"Communication error 2!\"."},
    {ERoadChoice::kUnknownState,
     "No valid answer to the state probe: a press would end with \"Unknown device state! Please "
     "check your hardware!\"."},
    {ERoadChoice::kExhausted,
     "No more updates: a press would end with \"Device could not be updated any more! Max update "
     "num reached!\"."},
    {ERoadChoice::kVersionFailed,
     "No answer to the version query: a press would end with \"Communication error 3\"."},
    {ERoadChoice::kTransfer, nullptr},   // worded with the bootloader's version
    {ERoadChoice::kPlainEntry,
     "Firmware %u: a press takes the bootloader road, entering the bootloader without the "
     "challenge."},
    {ERoadChoice::kChallengeEntry,
     "Firmware %u: a press takes the bootloader road, entering the bootloader with the "
     "challenge."},
    {ERoadChoice::kSocket,
     "Firmware %u: a press takes the socket road, which needs a blank PIC18F252 in the ZIP "
     "socket."},
};

const SCheckWords& WordsFor(ERoadChoice road)
{
    for (const SCheckWords& words : kCheckWords)
        if (words.road == road)
            return words;
    return kCheckWords[0];
}

}   // namespace

std::string CheckVerdict(const SCheckOutcome& check)
{
    const SCheckWords& words = WordsFor(check.programmer.road);
    char line[256];
    if (check.programmer.road == ERoadChoice::kTransfer) {
        const unsigned version = check.bootloaderVersion;
        if (IsKnownBootloaderVersion(check.bootloaderVersion))
            std::snprintf(line, sizeof line,
                          "Already in its bootloader (bootloader version %u): a press goes "
                          "straight to the bootloader transfer.",
                          version);
        else if (check.bootloaderVersion == kBootloaderVersionFailed)
            std::snprintf(line, sizeof line,
                          "In its bootloader, which did not answer its version query: a press "
                          "would end with \"Communication error 13!\".");
        else
            std::snprintf(line, sizeof line,
                          "In its bootloader, whose version %u is none this updater can write to "
                          "(180 or 181): a press would end with \"Communication error 13!\".",
                          version);
        return line;
    }
    std::snprintf(line, sizeof line, words.line, unsigned(check.programmer.firmwareVersion));
    return line;
}

const char* ProgrammerStateName(const SCheckOutcome& check)
{
    if (check.programmer.road == ERoadChoice::kNoAnswer)
        return "";
    switch (check.programmer.state) {
    case kStateBootloader:
        return "bootloader";
    case kStateFirmware:
        return "firmware";
    case kStateExhausted:
        return "exhausted";
    }
    return "unknown";
}
