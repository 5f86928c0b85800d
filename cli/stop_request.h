#pragma once
// The user's way to stop a press: Ctrl-C, SIGTERM or SIGHUP on POSIX; Ctrl-C, Ctrl-Break or
// closing the console window on Windows. The first one sets the flag that the press's
// CStoppablePort watches, so the press ends at the next exchange boundary and korvel-update
// can say where it stood; a second one ends the program at once.

#include <atomic>
#include <string>

// Catches the stop requests for the rest of the program; the first one sets `stop`.
void CatchStopRequests(std::atomic<bool>* stop);

// The stop a first stop signal makes, asked from inside the program (the station's order to one
// of its roads): sets the flag and cuts the port's waits, so a reply that is due is not waited
// out. A stop signal after it ends the program at once, as a second one does.
void RequestStop();

// How the user asked, in their terms ("Ctrl-C", "SIGTERM", ...); "" while nobody has.
std::string StopRequestName();
