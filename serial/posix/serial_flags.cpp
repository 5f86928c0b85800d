#include "serial/posix/serial_flags.h"

#include <sys/ioctl.h>

namespace {

SSerialFlagsCalls& Calls()
{
    static SSerialFlagsCalls calls;
    return calls;
}

}   // namespace

void UseSerialFlagsCalls(SSerialFlagsCalls calls)
{
    Calls() = std::move(calls);
}

bool ReadSerialFlags(int fd, serial_struct* record)
{
    if (Calls().read)
        return Calls().read(fd, record);
    return ::ioctl(fd, TIOCGSERIAL, record) == 0;
}

bool WriteSerialFlags(int fd, const serial_struct& record)
{
    if (Calls().write)
        return Calls().write(fd, record);
    serial_struct copy = record;   // the kernel's call takes no const record
    return ::ioctl(fd, TIOCSSERIAL, &copy) == 0;
}
