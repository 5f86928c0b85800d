#pragma once
// A press's end, kept: its end line for --report and the station, and its entry in the journal
// when that was asked for or stderr is the journal (the service's case). Both carry the same
// KORVEL_* fields, made once here from what the press showed. A check ends the same way, with
// its own record kind.

#include <chrono>
#include <string>

#include "cli/cli_front_end.h"
#include "cli/station/event_front_end.h"
#include "serial/port_list.h"
#include "services/press_end.h"

// KORVEL_ADAPTER's words for the adapter on `port` ("FT232R USB UART A12345 0403:6001"), from
// the port list; "" for a port that is no USB adapter. Read before the press: an adapter pulled
// out during it is gone from the list afterwards.
std::string AdapterWords(const std::string& port, const SPortListRoots& roots);

// The record of the press `frontEnd` showed, ended with `result`; `detail` is the line on what
// it means and what to do (the stop's line for a stopped press).
SPressEnd MakePressEnd(const CCliFrontEnd& frontEnd, const std::string& port,
                       const std::string& adapter, ERoadResult result, const std::string& detail,
                       std::chrono::steady_clock::time_point started);

// Writes `end` as the end event of `events` (with `exitCode` and `detail`) and, when `journal`
// is asked or stderr is the journal, as the journal's entry; a journal that does not take it
// is said on stderr and changes nothing else.
void KeepPressEnd(CEventFrontEnd& events, const SPressEnd& end, ERoadResult result, int exitCode,
                  const std::string& detail, bool journal);

// The journal's half of that: writes `end` as the journal's entry when `journal` is asked or
// stderr is the journal (a check writes its own end event, then this).
void KeepInJournal(const SPressEnd& end, bool journal);
