#pragma once
// One thing a press showed, as a station and a report keep it: a status text, a box, the socket
// road's question with its answer, progress, the end, or a note the press says beside the road
// (another program has the port open). On the pipe from a road's process and
// in a --report file alike it is one JSON object a line, so a report is what the station read.

#include <optional>
#include <string>
#include <vector>

#include "services/press_end.h"
#include "update/road.h"

// kPort goes to the station alone, never into a report: the settings (`text`, in hex) the
// road's port is to get back, which the station puts back should the road's process die.
enum class ERoadEventKind { kStatus, kBox, kQuestion, kProgress, kEnd, kNote, kPort };

// How a road ended, in the end event.
enum class ERoadResult { kCompleted, kFailed, kStopped };

struct SRoadEvent {
    std::string time;   // "2026-12-25T16:48:03.125Z", UTC
    std::string port;   // the port the press ran on, as it was named
    ERoadEventKind kind = ERoadEventKind::kStatus;
    std::string text;     // status, box, question and note: the text exactly as shown; end:
                          // the line on what it means and what to do ("" when it completed)
    unsigned style = 0;   // box: its style (16 for an error box)
    std::string answer;   // question: "yes", "no", or "ask" when the road's process waits for
                          // its station to ask the user (the station reports only the answer)
    std::string phase;    // progress: "program memory write"
    int done = 0;         // progress: units done of `total` in the phase
    int total = 0;
    int percent = 0;             // progress: of the whole road
    std::string left;            // progress: "0:42 left", "" while unknown
    ERoad road = ERoad::kNone;   // progress and end: the road, kNone before either showed
    ERoadResult result = ERoadResult::kFailed;   // end
    int exitCode = 1;                            // end: the press's exit status
    // The end of a check (--check), written with the kind "check": `result` is completed when
    // the programmer answered; `road` the road a press would take.
    bool check = false;
    std::string state;    // check: "firmware", "bootloader", "exhausted", "unknown", "" (none)
    int firmware = 0;     // check: the firmware version, 0 when it was not asked
    int bootloader = 0;   // check: the bootloader version, 0 when it was not asked
    std::string would;    // check: what a press would do, the line as shown
    std::vector<SRecordField> record;   // end: the press's record (KORVEL_*), as
                                        // the journal's entry has it
};

// The object's line, without its newline. Texts are escaped as JSON wants; bytes above 0x7F
// pass as they are.
std::string RoadEventJson(const SRoadEvent& event);
// The event of one line; none when it is not one of ours.
std::optional<SRoadEvent> ParseRoadEvent(const std::string& line);

const char* RoadEventKindName(ERoadEventKind kind);
const char* RoadResultName(ERoadResult result);

// Now, as `time` wants it.
std::string RoadEventTimeNow();
