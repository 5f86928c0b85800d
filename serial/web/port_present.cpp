#include "serial/port_list.h"

// The browser tells the page of a port that went away only through the failed read or write
// itself; the page's words for that are the road's own.
bool PortPresent(const std::string&)
{
    return true;
}
