#pragma once
// What both station windows (Qt and native Windows) show on a programmer's row and above the
// rows, in the same words: the commands, the row's progress and result lines, and the names
// screen readers give a row's controls. Plain text over the station's row fields.

#include <chrono>
#include <string>

#include "update/road.h"

inline constexpr char kStationTitle[] = "KORVEL Station";
inline constexpr char kStationUpdateAllText[] = "Update all";
inline constexpr char kStationCheckAllText[] = "Check all";
inline constexpr char kStationStopAllText[] = "Stop all";
inline constexpr char kStationWatchText[] = "Watch: update each programmer plugged in";
inline constexpr char kStationUpdateText[] = "Update";
inline constexpr char kStationCheckText[] = "Check";
inline constexpr char kStationStopText[] = "Stop";
inline constexpr char kStationYesText[] = "Yes";
inline constexpr char kStationNoText[] = "No";
// A port listed and not yet started.
inline constexpr char kStationListedText[] = "Ready: Update or Check starts it.";
// A road asked for, until its process shows its first text.
inline constexpr char kStationStartingText[] = "Starting...";
// A Stop given, taken at the road's next exchange.
inline constexpr char kStationStoppingText[] = "Stopping at the next exchange...";
// Before any row: the port list offered nothing.
inline constexpr char kStationNoPortsText[] =
    "No serial port found. Plug in a programmer's adapter, or tick Watch to update each one "
    "plugged in.";

// The label before the list of programmers, which is also the list's name for screen readers.
inline constexpr char kStationRowsLabel[] = "Programmers:";

// The native station window's title: the main window's, and what this window is.
std::string StationWindowTitle();

// What the station says on a close (the close box, Alt+F4, Escape) while roads run. The roads
// go on; Stop all stops them at their next exchange, and then the window closes.
inline constexpr char kStationCloseRefusedText[] =
    "Updates are running: closing now could leave a programmer without working firmware. Wait "
    "until they have ended, or press Stop all, then close the window.";

// What a row says of its road: the road's name, or "check" for a check that has found no road
// a press would take (until its end, and after an end without an answer); "" before any road.
// A check is a kind of run, not a road: the row keeps it apart, and only its words join them.
const char* StationRoadText(ERoad road, bool check);

// "program memory write 37%, 0:42 left", as the main window's bar says it; "" before the first
// figure (percent < 0).
std::string StationProgressText(const std::string& phase, int percent, const std::string& left);

// The row's last line once its road has ended: "Completed: Upgrade completed! ...",
// "Failed: Communication error 15! (Communication error 15b)", "Stopped: ...". `result` is the
// station's name of the result ("completed", "failed", "stopped"); a failure's lettered box
// follows its status text unless the text names it already.
std::string StationResultText(const std::string& result, const std::string& resultText,
                              const std::string& letteredBox);

// "0:39", "12:05", "1:02:09": how long the road took.
std::string StationElapsedText(std::chrono::steady_clock::duration elapsed);

// The name a screen reader gives a row's control: "Stop FT232R USB UART A12345 - ttyUSB0", so
// that each of sixteen Stop buttons says whose it is.
std::string StationControlName(const char* action, const std::string& rowLabel);
