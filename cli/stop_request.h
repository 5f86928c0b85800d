#pragma once
// The user's way to stop a press: Ctrl-C, SIGTERM or SIGHUP on POSIX; Ctrl-C, Ctrl-Break or
// closing the console window on Windows. The first one is the press's stop request
// (serial/stop_request.h), so the press ends at the next exchange boundary and korvel-update
// can say where it stood; a second one ends the program at once, the port put back first. A
// hang-up that was ignored when the program started (nohup) stays ignored.

#include <atomic>
#include <functional>
#include <string>

// Catches the stop requests for the rest of the program; the first one sets `stop`.
void CatchStopRequests(std::atomic<bool>* stop);

// For a station, which ends its roads itself: from now on every stop signal (a first one and a
// second one alike, in the user's words: "Ctrl-C", "SIGTERM") calls `wake` on a thread of its
// own instead of ending the program, so that the station's loop wakes at once; a third one ends
// the program at once. `wake` must stay callable until the program ends.
void WakeOnStopRequests(std::function<void(const std::string& how)> wake);

// How the user asked, in their terms ("Ctrl-C", "SIGTERM", ...); "" while nobody has.
std::string StopRequestName();
