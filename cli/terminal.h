#pragma once
// What korvel-update needs to know of the platform it runs on.

#include <string>

// True when `stream` (stdin 0, stderr 2) is an interactive terminal; for stderr, also makes it
// understand the progress bar's cursor controls.
bool IsTerminal(int stream);

// Waits at most `timeoutMs` for stdin to have something to read; true when it has (or ended).
bool WaitForInput(int timeoutMs);
