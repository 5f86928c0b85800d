#pragma once
// What korvel-update needs to know of the platform it runs on.

#include <string>

// True when `stream` (stdin 0, stderr 2) is an interactive terminal; for stderr, also makes it
// understand the progress bar's cursor controls.
bool IsTerminal(int stream);

// Waits at most `timeoutMs` for stdin to have something to read; true when it has (or ended).
bool WaitForInput(int timeoutMs);

// The standard streams as a shell may leave them: a closed one (0, 1 or 2) is opened on the
// null device, so that no file the program opens later (the port) takes its number and is
// taken for the user's terminal; and a reader that goes away (| head) ends no road: a write to
// it fails instead of raising SIGPIPE.
void PrepareStandardStreams();

// How many columns the terminal on stderr has; 80 when it does not say.
int TerminalColumns();

// The path of this program's own executable, for the processes a station starts ("" when the
// system does not say).
std::string OwnProgramPath();
