/*
 * Times two things on a pty it sets up itself: opening and closing it as a CComPort, and searching
 * for its other openers. The processes and descriptors visible in /proc are counted first, so the
 * times can be read against them. A failure to set up the pty or open the port ends the run early
 * with a reason.
 */
#include "bench/port_open.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include "file_descriptor/file_descriptor.h"
#include "serial/com_port.h"
#include "serial/open_failure.h"

namespace {

using CClock = std::chrono::steady_clock;

// Entries of `folder` whose names start with a digit.
int CountNumbered(const std::string& folder,
                  const std::function<void(const std::string&)>& each = {})
{
    DIR* entries = ::opendir(folder.c_str());
    // A folder that cannot be opened counts as 0, so a process whose fd folder is closed to this
    // user adds no descriptors.
    if (!entries)
        return 0;
    int count = 0;
    while (const dirent* entry = ::readdir(entries)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        ++count;
        if (each)
            each(folder + "/" + entry->d_name);
    }
    ::closedir(entries);
    return count;
}

// The mean over all rounds, which must be above 0: 50 ms over 20 rounds gives 2.5.
double MillisecondsPerRound(int rounds, const std::function<void()>& round)
{
    const auto start = CClock::now();
    for (int i = 0; i < rounds; ++i)
        round();
    return std::chrono::duration<double, std::milli>(CClock::now() - start).count() / rounds;
}

}   // namespace

SPortOpenRun MeasurePortOpen(int rounds)
{
    SPortOpenRun run;
    CFileDescriptor master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    char name[128] = {};
    if (!master.IsOpen() || ::grantpt(master.Get()) != 0 || ::unlockpt(master.Get()) != 0 ||
        ::ptsname_r(master.Get(), name, sizeof name) != 0) {
        run.failure = "no pseudo-terminal";
        return run;
    }
    // Held as a pty host holds it, so that every open finds the line as korvel-sim's.
    const CFileDescriptor keeper(::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    // This process is counted too, with the master and the keeper among its descriptors.
    run.processes = CountNumbered("/proc", [&](const std::string& process) {
        run.descriptors += CountNumbered(process + "/fd");
    });
    // One failed open keeps this false through the later rounds, so a mean that includes failures
    // is never reported as ok.
    bool opened = true;
    run.openCloseMs = MillisecondsPerRound(rounds, [&] {
        CComPort port(name);
        opened = opened && port.IsOpen();
    });
    if (!opened) {
        run.failure = std::string("cannot open ") + name;
        return run;
    }
    run.openersMs = MillisecondsPerRound(rounds, [&] { (void)FindOtherOpeners(name); });
    run.ok = true;
    return run;
}
