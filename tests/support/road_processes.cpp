/*
 * Narrows the visible processes by name, then by command line, then by state and parent. A process
 * may end between these steps; its files then read as empty and it drops out of the result.
 */
#include "tests/support/road_processes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "serial/posix/process_table.h"

std::string ProcessFileText(pid_t process, const char* file)
{
    const std::string path = ProcessFolder(std::to_string(process)) + "/" + file;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    // A read error discards what was already gathered, so callers never match against half a file.
    return n < 0 ? std::string() : text;
}

std::vector<pid_t> RoadProcesses(const std::string& port, pid_t parent)
{
    std::vector<pid_t> found;
    for (const pid_t process : VisibleProcesses()) {
        if (ProcessName(process) != "korvel-update")
            continue;
        const std::string cmdline = ProcessFileText(process, "cmdline");
        // Arguments in cmdline end in NUL, and matching those NULs keeps port "/dev/ttyUSB1" from
        // also finding a process on "/dev/ttyUSB10".
        if (cmdline.find(std::string("--port") + '\0' + port + '\0') == std::string::npos ||
            cmdline.find("--events-fd") == std::string::npos)
            continue;
        // The state and the parent follow the name, which may hold anything but ends at the
        // last ')'.
        const std::string stat = ProcessFileText(process, "stat");
        const std::size_t close = stat.rfind(')');
        char state = 0;
        int parentPid = 0;
        // State Z is a zombie: ended, but not yet reaped by its parent.
        if (close == std::string::npos ||
            std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parentPid) != 2 ||
            state == 'Z')
            continue;
        if (parent == 0 || parentPid == parent)
            found.push_back(process);
    }
    return found;
}
