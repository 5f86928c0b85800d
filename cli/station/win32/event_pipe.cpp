#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/station/station_orders.h"

std::FILE* OpenEventPipe(const std::string& value)
{
    char* end = nullptr;
    const unsigned long long handle = std::strtoull(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || handle == 0)
        return nullptr;
    const int fd = ::_open_osfhandle(static_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    return fd < 0 ? nullptr : ::_fdopen(fd, "wb");
}

void EndWithStation()
{
    // The station put this process in its job, which ends it when the station goes.
}

std::string FoundPortSettings()
{
    // Windows frees a dead process's port, and the next open sets every field it uses.
    return "";
}
