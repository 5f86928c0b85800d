#include "serial/posix/session_terminals.h"

#include "serial/posix/process_table.h"

namespace {

bool HoldsOpen(pid_t process, const struct stat& device)
{
    bool holds = false;
    ForEachOpenFile(process, [&](const char*, const struct stat& file) {
        holds = holds || IsSameTerminal(file, device);
    });
    return holds;
}

}   // namespace

std::optional<SDeviceOpener> TerminalOwner(const struct stat& device)
{
    const bool pty = PtyIndex(device.st_rdev).has_value();
    std::optional<pid_t> first;
    for (const pid_t process : VisibleProcesses()) {
        const std::optional<SProcessStat> stat = ReadProcessStat(std::to_string(process));
        if (!stat || stat->terminal != device.st_rdev || (pty && !HoldsOpen(process, device)))
            continue;
        if (!first)
            first = process;
        if (stat->session == process) {
            first = process;
            break;
        }
    }
    if (!first)
        return std::nullopt;
    return SDeviceOpener{static_cast<int>(*first), ProcessName(*first)};
}
