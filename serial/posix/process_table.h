#pragma once
// The processes this user may look at, as the proc folder shows them (SystemFolders().proc): the
// searches for who else has a device open, or has it as their terminal, read them from here.

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// The numbers of the processes the proc folder lists, in ascending order.
std::vector<pid_t> VisibleProcesses();

// The folder of `process` ("1234", or "self") in the proc folder.
std::string ProcessFolder(const std::string& process);

// The name the process gave itself ("bash"), "" where it cannot be read. Any process may call
// itself anything: words for a person pass it through PrintableText.
std::string ProcessName(pid_t process);

struct SProcessStat {
    pid_t session = 0;
    dev_t terminal = 0;   // the controlling terminal; 0 for none
};

// The session and controlling terminal of `process` ("1234", or "self").
std::optional<SProcessStat> ReadProcessStat(const std::string& process);
