#pragma once
// Why an open failed, classified once for every front end: each words a kind the same way,
// and none has to know the platform's error codes.

#include <string>
#include <vector>

enum class EOpenFailureKind {
    kNone,                  // the open worked
    kNotFound,              // no such device
    kBusy,                  // another program holds it
    kPermission,            // this user may not open it
    kNotSerial,             // it exists but is no serial port
    kNoUart,                // a serial port name with no UART behind it (a legacy ttyS2)
    kConsole,               // the machine's console: a road there would write into it
    kControllingTerminal,   // the terminal this program runs in
    kSessionTerminal,       // another session's terminal: a shell's (tmux, script), a getty's
    kRefusedName,           // the name steps out of /dev/
    kOther,
};

struct SOpenFailure {
    EOpenFailureKind kind = EOpenFailureKind::kNone;
    int code = 0;             // errno on POSIX, GetLastError() on Windows; 0 when the open worked
    std::string device;       // the device path the name resolved to
    std::string reason;       // the OS's own words for `code`
    int holderId = 0;         // for a busy port, the process holding it, where the OS tells;
                              // for another session's terminal, the process it belongs to
    std::string holderName;   // that process's name, where the OS tells
};

// A process that has a device open.
struct SDeviceOpener {
    int processId = 0;
    std::string name;   // as the process calls itself; "" where the OS does not tell
    // Its open files are hidden from this user (another user's process), so it is named for
    // what it does, not for what was seen: ModemManager, where udev marks the device one of
    // the modems it probes.
    bool unseen = false;
};

// The failure for OS error `code` on `device`, the holder looked up when the port is busy.
SOpenFailure OpenFailureFor(int code, const std::string& device);

// The platform's parts (serial/posix, serial/win32).
// The kind of failure an OS error code of a failed open stands for.
EOpenFailureKind ClassifyOpenError(int code);
// The OS's own words for `code`.
std::string OpenErrorText(int code);
// Fills in the process that holds `failure->device`, where the OS tells.
void FindHolder(SOpenFailure* failure);
// The processes other than this one that have `device` open, where the OS tells: each may take
// replies meant for this one. The process serving a pseudo-terminal's other end is none of them.
std::vector<SDeviceOpener> FindOtherOpeners(const std::string& device);
