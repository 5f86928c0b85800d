#pragma once
// What a console handler may still do for the ports this process has open, when the program
// must end at once or a stop must not wait out a reply's timeout. The console handler runs on
// a thread of its own, so these are plain calls under a lock.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <optional>

#include "serial/port_waits.h"

// The port `handle` is open, and `atOpen` is the line record it had when it was opened.
// ReleaseOpenPort before the handle is closed.
void GuardOpenPort(HANDLE handle, const DCB& atOpen);
void ReleaseOpenPort(HANDLE handle);

// For a handler that ends the program: every guarded port gets the line record it was found
// with back, and what it holds is dropped.
void RestoreOpenPortsNow();

// A stop was asked: from now on no wait for a reply lasts more than kStopGraceMs, so a reply on
// its way still arrives whole and a silent one no longer holds the stop for the whole reply
// timeout. PreparePortWaits makes the event through which the stop wakes a wait that has
// begun; LiftPortWaitsCut, as a new press begins, lifts an earlier stop's cut.
inline constexpr ULONGLONG kStopGraceMs = 80;

// For the port's waits: the event to wait on beside the transfer (null when there is none, or
// once the cut is known and the deadline says it all), and the moment (GetTickCount64) the
// waits for a reply must end by (none before a stop).
HANDLE PortWakeEvent();
std::optional<ULONGLONG> PortWaitsEnd();
