#include "update/dtr_pulse.h"

#include "update/front_end.h"

void PulseDtr(const std::function<bool(bool drop)>& dropDtr)
{
    (void)dropDtr(true);
    Pause(kDtrOffMs);
    (void)dropDtr(false);
    Pause(kDtrSettleMs);
    Pause(kDtrSettleExtraMs);
}
