#pragma once
// The user's way to stop a press: Ctrl-C, SIGTERM or SIGHUP on POSIX; Ctrl-C, Ctrl-Break or
// closing the console window on Windows. The first one sets the flag that the press's
// CStoppablePort watches, so the press ends at the next exchange boundary and korvel-update
// can say where it stood; a second one ends the program at once.

#include <atomic>
#include <functional>
#include <string>

// Catches the stop requests for the rest of the program; the first one sets `stop`.
void CatchStopRequests(std::atomic<bool>* stop);

// The stop a first stop signal makes, asked from inside the program (the station's order to one
// of its roads): sets the flag and cuts the port's waits, so a reply that is due is not waited
// out. A stop signal after it ends the program at once, as a second one does.
void RequestStop();

// For a station, which ends its roads itself: from now on every stop signal (a first one and a
// second one alike, in the user's words: "Ctrl-C", "SIGTERM") calls `wake` on a thread of its
// own instead of ending the program, so that the station's loop wakes at once; a third one ends
// the program at once. `wake` must stay callable until the program ends.
void WakeOnStopRequests(std::function<void(const std::string& how)> wake);

// How the user asked, in their terms ("Ctrl-C", "SIGTERM", ...); "" while nobody has.
std::string StopRequestName();
