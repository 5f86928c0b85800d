/*
 * Turns a decimal descriptor number into a stream for writing.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/station/station_link.h"

std::FILE* OpenEventPipe(const std::string& value)
{
    char* end = nullptr;
    const long fd = std::strtol(value.c_str(), &end, 10);
    // Trailing characters and the standard streams, 0 to 2, are refused.
    if (value.empty() || *end != '\0' || fd < 3)
        return nullptr;
    return ::fdopen(int(fd), "w");
}
