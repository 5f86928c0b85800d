#pragma once
// The driver's serial record (TIOCGSERIAL, TIOCSSERIAL): which UART stands behind a port, if
// any, and whether it hands received bytes on at once (low-latency mode). Pseudo-terminals have
// no such record, so tests put a stand-in of their own behind the two calls.

#include <linux/serial.h>

#include <functional>

struct SSerialFlagsCalls {
    std::function<bool(int fd, serial_struct* record)> read;
    std::function<bool(int fd, const serial_struct& record)> write;
};

// The calls every later read and write makes; empty members take the kernel's own.
void UseSerialFlagsCalls(SSerialFlagsCalls calls);

// False where the driver keeps no serial record (a pty, a USB modem without one).
bool ReadSerialFlags(int fd, serial_struct* record);
bool WriteSerialFlags(int fd, const serial_struct& record);
