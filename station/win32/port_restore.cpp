#include "station/port_restore.h"

bool RestorePort(const std::string&, const std::string&, std::string* done, std::string*)
{
    // Windows closes a dead process's handle, and with it frees the port.
    done->clear();
    return true;
}
