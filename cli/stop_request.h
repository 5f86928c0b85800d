#pragma once
// The user's way to stop a press: Ctrl-C, SIGTERM or SIGHUP on POSIX; Ctrl-C, Ctrl-Break or
// closing the console window on Windows. The first one sets the flag that the press's
// CStoppablePort watches, so the press ends at the next exchange boundary and korvel-update
// can say where it stood; a second one ends the program at once.

#include <atomic>
#include <string>

// Catches the stop requests for the rest of the program; the first one sets `stop`.
void CatchStopRequests(std::atomic<bool>* stop);

// How the user asked, in their terms ("Ctrl-C", "SIGTERM", ...); "" while nobody has.
std::string StopRequestName();
