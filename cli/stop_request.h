#pragma once
// The user's way to stop a press: Ctrl-C, SIGTERM or SIGHUP on POSIX; Ctrl-C, Ctrl-Break or
// closing the console window on Windows. The first one is the press's stop request
// (serial/stop_request.h), so the press ends at the next exchange boundary and korvel-update
// can say where it stood; a second one ends the program at once, the port put back first. A
// signal that was ignored when the program started (nohup) stays ignored.

#include <atomic>
#include <string>

// Catches the stop requests for the rest of the program; the first one sets `stop`.
void CatchStopRequests(std::atomic<bool>* stop);

// How the user asked, in their terms ("Ctrl-C", "SIGTERM", ...); "" while nobody has.
std::string StopRequestName();
