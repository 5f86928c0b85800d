/*
 * Polls until the device disappears or the wait is used up.
 */
#include <chrono>
#include <thread>

#include "serial/port_list.h"
#include "serial/port_present.h"

namespace {
constexpr unsigned kLookEveryMs = 10;
}   // namespace

bool PortGoneWithin(const std::string& device, unsigned waitMs)
{
    // Looks before checking the time, so a wait of 0 still looks once. For 25 it looks at 0, 10,
    // 20 and 30, then gives up; only the nominal sleeps are counted.
    for (unsigned waited = 0;; waited += kLookEveryMs) {
        if (!PortPresent(device))
            return true;
        if (waited >= waitMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kLookEveryMs));
    }
}
