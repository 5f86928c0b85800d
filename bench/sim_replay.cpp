#include "bench/sim_replay.h"

#include <unistd.h>

#include "bench/bare_line.h"
#include "bench/sim_process.h"

double ReplaySeconds(const SPrograms& programs, const SRoadScript& script, bool paced,
                     std::string* error)
{
    CSimProcess sim;
    if (!sim.Start(programs.sim, SimArguments(script.road, paced), error))
        return -1;
    const int line = OpenBareLine(sim.SlavePath(), error);
    if (line < 0)
        return -1;
    const double seconds = RunBareExchanges(line, script, true);
    ::close(line);
    if (seconds < 0)
        *error = "korvel-sim did not answer the replayed requests in full";
    return seconds;
}
