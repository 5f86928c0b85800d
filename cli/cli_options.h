#pragma once
// What korvel-update was asked to do.

#include <string>
#include <vector>

enum class EAnswerMode { kAsk, kYes, kNo };

struct SCliOptions {
    std::string portName;             // empty: take it from the settings file; else ports[0]
    std::vector<std::string> ports;   // every --port, in order: more than one makes a station
    bool allPorts = false;            // --all: a station of every port --list-ports offers
    bool watch = false;               // --watch: a station that updates each adapter plugged in
    bool check = false;          // --check: say what a press would do, sending only the queries
    std::string reportFile;      // empty: no report
    std::string eventsPipe;      // a road's process of a station: where its events go
    bool userSettings = false;   // that file is the per-user one, as the launcher's window keeps
    EAnswerMode answer = EAnswerMode::kAsk;
    std::string traceFile;   // empty: no wire trace
    bool listPorts = false;
    std::string udevRulePort;   // --udev-rule: print the rule for the adapter at this port
    bool anySerial = false;     // with --udev-rule: any adapter with the same ids
    bool journal = false;       // --journal: the end's record into the journal, wherever
                                // stderr goes (it goes there anyway when stderr is the journal)
    bool showHelp = false;
    bool showVersion = false;
    bool progress = true;   // drawn only when stderr is a terminal
};

// Parses argv. False with a one-line reason in `error` for bad usage.
bool ParseCliOptions(const std::vector<std::string>& args, SCliOptions* options,
                     std::string* error);

// Exit codes, kept stable for scripts.
enum EExitCode : int {
    kExitCompleted = 0,       // a road ran to its completion text
    kExitNotCompleted = 1,    // the press ended otherwise (the status text says how)
    kExitUsage = 2,           // bad command line
    kExitInterrupted = 130,   // stopped by the user (Ctrl-C, SIGTERM, SIGHUP), as shells count it
};

// korvel-update --help, with this platform's port names.
std::string UsageText();
