#pragma once
// `firmware_updater --station [--port NAME]... [--all] [--watch] [--yes | --no] [--report FILE]`:
// the station window's options, read before the toolkit starts.

#include <optional>
#include <string>

#include "station/station.h"

// Whether the command line asks for the station window.
bool AsksForStation(int argc, char** argv);
// The station's options; none, with `error` set, for a command line it cannot take.
std::optional<SStationOptions> ReadStationCommandLine(int argc, char** argv, std::string* error);
