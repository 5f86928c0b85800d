#pragma once
// The road a press takes, typed from the probe's decision to every view. Its name is written
// only where it leaves the process (the report's lines, the journal's and the record's fields,
// the station's events from a road's process, the page's exports), and read back there by
// ParseRoad. What tells a road from a phase, a stage or the probe's choice is RoadOf, beside
// each of them. No toolkit's header and no part of the front-end seam comes with it.

#include <string_view>

enum class ERoad { kNone, kBootloader, kSocket };

// "bootloader", "socket", "" for none: the words of every file and every shown road.
const char* RoadName(ERoad road);
// The road its name names; kNone for "" and for any word that names no road.
ERoad ParseRoad(std::string_view name);
