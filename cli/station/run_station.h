#pragma once
// korvel-update as a station: several programmers updated at once (--port A --port B, --all),
// and with --watch each one plugged in while it runs. The station itself (station/) starts,
// reads and supervises a road's process a port; korvel-update shows it on the terminal, passes
// Ctrl-C on to it at once and answers the socket road's questions from stdin.

#include "cli/cli_options.h"
#include "serial/port_list.h"

// True when the options ask for a station rather than one press.
bool IsStation(const SCliOptions& options);

// Runs the station to its end; returns the exit status (0 when every road completed, 1 when
// one did not, 130 when the user stopped a road).
int RunStation(const SCliOptions& options);

// The folders the station and --list-ports list, with StationDevRoot() for the devices.
SPortListRoots StationPortRoots();
