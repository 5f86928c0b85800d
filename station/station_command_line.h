#pragma once
// The station window's command line, the same in both windows: `--station [--port NAME]...
// [--all] [--watch] [--yes | --no] [--report FILE]`, read by the one option table reader that
// korvel-update and the main window use, so values and refusals read alike everywhere.

#include <string>
#include <vector>

#include "station/station.h"

inline constexpr char kStationOption[] = "--station";

// Whether `args` (the program's arguments, without its name) ask for the station window.
bool AsksForStation(const std::vector<std::string>& args);

// A toolkit's own option that the window passes on to it (Qt's "-platform NAME").
struct SPassedOnOption {
    const char* name;
    bool takesValue;
};

// Reads `args` into `options` (a window's station: it stays open when its roads end). False with
// the refusal's words in `error`. `passedOn` lists the toolkit's own options, taken and left to
// the toolkit.
bool ParseStationArguments(const std::vector<std::string>& args, SStationOptions* options,
                           std::string* error, const std::vector<SPassedOnOption>& passedOn = {});
