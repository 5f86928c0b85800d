#include "bench/programs.h"

// The paths come from the build (bench/CMakeLists.txt), so the benchmarks always run the
// programs built beside them.
SPrograms BuiltPrograms()
{
    return {KORVEL_BENCH_UPDATE,         KORVEL_BENCH_SIM,  KORVEL_BENCH_WINDOW,
            KORVEL_BENCH_PYTHON,         KORVEL_BENCH_PEER, KORVEL_BENCH_WINDOW_PRESS,
            KORVEL_BENCH_WINDOW_STATION, KORVEL_BENCH_NODE, KORVEL_BENCH_PAGE_SCRIPT,
            KORVEL_BENCH_PAGE_SITE};
}
