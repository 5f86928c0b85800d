#pragma once
// The one way in for every stop of a press: the user's signal or console event, the station's
// order to a road's process, a window that closes. It sets the press's flag, which the press's
// CStoppablePort watches, and cuts the port's waits, so that a reply that is not coming is not
// waited for to its timeout: the press ends within about a tenth of a second (kStopGrace on
// each platform) even while a reply is due.
//
// Safe in a POSIX signal handler and from any thread.

#include <atomic>

void RequestStop(std::atomic<bool>& stop);

// A press begins: makes what a stop needs to wake a wait that has already begun (outside any
// handler), and lifts the cut that an earlier press's stop left, which is not this press's.
// Called by the procedure as it takes the process's one press.
void ArmStopRequest();
