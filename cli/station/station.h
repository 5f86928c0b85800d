#pragma once
// korvel-update as a station: several programmers updated at once (--port A --port B, --all),
// and with --watch each one plugged in while it runs. Every port's road runs in a process of its
// own (a road's state is the process's), which the station starts, reads and supervises; it
// draws the roads, asks the socket road's questions one at a time, keeps the report and ends
// with a summary table.

#include "cli/cli_options.h"

// True when the options ask for a station rather than one press.
bool IsStation(const SCliOptions& options);

// Runs the station to its end; returns the exit status (0 when every road completed, 1 when
// one did not, 130 when the user stopped a road).
int RunStation(const SCliOptions& options);
