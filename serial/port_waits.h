#pragma once
// How a stop cuts the port's waits, on every platform (posix/port_guard.cpp,
// win32/port_guard.cpp; the page has no waits to cut). Reached through the stop request
// (stop_request.h), which is how the rest of the program stops a press.

// Once, outside any handler, before a stop can come: what a stop wakes a wait through.
void PreparePortWaits();
// A stop was asked: no wait for a reply lasts more than the platform's kStopGrace from now on,
// a wait that has begun included. Safe in a POSIX signal handler.
void CutPortWaits();
// A new press begins: an earlier stop's cut no longer holds.
void LiftPortWaitsCut();
