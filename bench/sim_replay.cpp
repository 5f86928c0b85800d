#include "bench/sim_replay.h"

#include "bench/bare_line.h"
#include "bench/sim_process.h"

double ReplaySeconds(const SPrograms& programs, const SRoadScript& script, bool paced,
                     std::string* error)
{
    CSimProcess sim;
    if (!sim.Start(programs.sim, SimArguments(script.road, paced), error))
        return -1;
    const CFileDescriptor line = OpenBareLine(sim.SlavePath(), error);
    if (!line.IsOpen())
        return -1;
    const double seconds = RunBareExchanges(line.Get(), script, true);
    if (seconds < 0)
        *error = "korvel-sim did not answer the replayed requests in full";
    return seconds;
}

SWaitingRun WaitingReplay(const SPrograms& programs, const SRoadScript& script, std::string* error)
{
    CSimProcess sim;
    if (!sim.Start(programs.sim, SimArguments(script.road, true), error))
        return {};
    const CFileDescriptor line = OpenBareLine(sim.SlavePath(), error);
    if (!line.IsOpen())
        return {};
    const SWaitingRun run = RunWaitingExchanges(line.Get(), script);
    if (run.seconds < 0)
        *error = "korvel-sim did not answer the replayed requests in full";
    return run;
}
