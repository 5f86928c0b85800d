#include "bench/stop_latency.h"

#include <csignal>
#include <thread>

#include "bench/child_process.h"
#include "bench/sim_process.h"

namespace {
// Past the DTR pulse and its pauses (0.5 s): the probe is out and its reply is due.
constexpr std::chrono::milliseconds kIntoTheReply(1000);
constexpr std::chrono::seconds kTextLineTimeout(10);
constexpr std::chrono::seconds kExitTimeout(10);
constexpr int kInterruptedExit = 130;
}   // namespace

SStopLatencyRun MeasureStopDuringSilentReply(const std::string& updatePath,
                                             const std::string& simPath)
{
    SStopLatencyRun run;
    CSimProcess sim;
    if (!sim.Start(simPath, {"--state", "silent"}, &run.failure))
        return run;
    CChildProcess update;
    if (!update.Start({updatePath, "--port", sim.SlavePath()}, {}, "", &run.failure))
        return run;
    if (!update.WaitForTextLine([](const std::string& text) { return text == "Connecting...."; },
                                kTextLineTimeout)) {
        run.failure = "korvel-update did not start connecting";
        return run;
    }
    std::this_thread::sleep_for(kIntoTheReply);
    const auto stopped = std::chrono::steady_clock::now();
    update.Signal(SIGINT);
    const SChildExit exit = update.Wait(kExitTimeout);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
    run.ok = exit.exited && exit.exitCode == kInterruptedExit;
    if (!run.ok)
        run.failure =
            "korvel-update did not end as stopped (exit " + std::to_string(exit.exitCode) + ")";
    return run;
}
