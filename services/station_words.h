#pragma once
// What both station windows say about a programmer's row and about the station as a whole, in
// the same words on every platform. Plain texts in, plain text out: the rows' own record is the
// station's, a floor above this one.

#include <string>

// The station window's word when a close comes while roads run: the window stays, and says how
// to end them first.
inline constexpr char kStationCloseRefusedText[] =
    "Updates are running: closing now could leave a programmer without working firmware. Press "
    "Stop all, or wait until every update has ended, then close the window.";

// The station window's title: the main window's, and what this window is.
std::string StationWindowTitle();

// A row's words before its road and while it ends.
inline constexpr char kStationRowListedText[] = "Not updated yet: Update starts it.";
inline constexpr char kStationRowStartingText[] = "Starting...";
inline constexpr char kStationRowStoppingText[] = "Stopping at the next exchange...";

// The label before the list of programmers, which is also the list's name for screen readers.
inline constexpr char kStationRowsLabel[] = "Programmers:";

// "program memory write 37%, 0:42 left"; "program memory write 37%" while the time left is
// unknown; "" before the road has shown how far it is.
std::string StationProgressText(const std::string& phase, int percent, const std::string& left);
