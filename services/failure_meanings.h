#pragma once
// What each failure text of a press means and what to do about it: one table for the windows'
// detail line, korvel-update's summary line and the README's message table.

#include <span>
#include <string>
#include <string_view>

struct SFailureMeaning {
    const char* text;      // the status or box text exactly as the press shows it
    const char* meaning;   // what happened, one sentence
    const char* advice;    // what to do, one sentence
};

// Every entry, status texts first in the order a press meets them, then the boxes.
std::span<const SFailureMeaning> FailureMeanings();

// The entry for `text`, or null when the text means no failure ("Connecting....").
const SFailureMeaning* FindFailureMeaning(std::string_view text);

// What a press whose port went away in the step that `statusText` reports means ("The port was
// unplugged during the program-memory write."), and what to do then.
std::string UnpluggedMeaning(std::string_view statusText);
constexpr const char* kUnpluggedAdvice =
    "Plug it in again and check its name in COM Settings (it can change), then press again: every "
    "road starts from the beginning.";

// The question of the socket road, and what a No to it leaves behind.
extern const SFailureMeaning kDeclinedSocketRoad;
