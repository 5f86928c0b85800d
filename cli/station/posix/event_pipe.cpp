#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/station/station_orders.h"
#include "serial/posix/port_guard.h"

std::FILE* OpenEventPipe(const std::string& value)
{
    char* end = nullptr;
    const long fd = std::strtol(value.c_str(), &end, 10);
    // Trailing characters and the standard streams, 0 to 2, are refused.
    if (value.empty() || *end != '\0' || fd < 3)
        return nullptr;
    return ::fdopen(int(fd), "w");
}

void EndWithStation()
{
    // A SIGTERM when the station goes, whatever ended it: the road then stops as for any stop
    // signal, and puts its port back. The station may have gone before this ran: then its pid
    // is no longer this process's parent, and the stop is due now.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const char* station = std::getenv("KORVEL_STATION_PID");
    if (station && *station && ::getppid() != pid_t(std::atol(station)))
        ::raise(SIGTERM);
}

std::string FoundPortSettings()
{
    termios atClose{};
    if (!GuardedPortSettings(&atClose))
        return "";
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&atClose);
    for (std::size_t i = 0; i < sizeof atClose; ++i) {
        hex.push_back(kDigits[bytes[i] >> 4]);
        hex.push_back(kDigits[bytes[i] & 0xF]);
    }
    return hex;
}
