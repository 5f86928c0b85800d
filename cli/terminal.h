#pragma once
// What korvel-update needs to know of the platform it runs on.

#include <string>

// How a failed open reads to a user; the platform's error codes decide.
enum class EOpenProblem {
    kNotFound,     // no such device
    kBusy,         // another program holds it
    kDenied,       // no permission
    kNotSerial,    // it exists but is no serial port
    kOther,
};
EOpenProblem ClassifyOpenFailure(int code);

// What to do about it, where there is something to do ("" otherwise).
std::string AdviceFor(EOpenProblem problem);

// True when `stream` (stdin 0, stderr 2) is an interactive terminal; for stderr, also makes it
// understand the progress bar's cursor controls.
bool IsTerminal(int stream);

// Waits at most `timeoutMs` for stdin to have something to read; true when it has (or ended).
bool WaitForInput(int timeoutMs);
