/*
 * Stops a press: flag first, so a woken wait finds it set.
 */
#include "serial/stop_request.h"

#include "serial/port_waits.h"

void RequestStop(std::atomic<bool>& stop)
{
    stop.store(true);
    CutPortWaits();
}

void ArmStopRequest()
{
    PreparePortWaits();
    LiftPortWaitsCut();
}
