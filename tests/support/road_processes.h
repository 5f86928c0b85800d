#pragma once
// The road processes a station runs, found as ps finds them: a test stops, kills or waits for
// one of them by the port it updates.

#include <sys/types.h>

#include <string>
#include <vector>

// What the proc folder's `file` of `process` holds ("cmdline", "stat"); empty when it cannot be
// read, as when the process ends while it is read.
std::string ProcessFileText(pid_t process, const char* file);

// The live korvel-update road processes (started with --events-fd) whose --port is `port`, of
// the parent `parent` (0: any).
std::vector<pid_t> RoadProcesses(const std::string& port, pid_t parent = 0);
