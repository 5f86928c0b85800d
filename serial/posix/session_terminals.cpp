#include "serial/posix/session_terminals.h"

#include "serial/posix/process_table.h"

std::optional<SDeviceOpener> TerminalOwner(dev_t device)
{
    std::optional<pid_t> first;
    for (const pid_t process : VisibleProcesses()) {
        const std::optional<SProcessStat> stat = ReadProcessStat(std::to_string(process));
        if (!stat || stat->terminal != device)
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
    return SDeviceOpener {static_cast<int>(*first), ProcessName(*first)};
}
