#pragma once
// The one door to a POSIX serial port. Every part of the program that opens a port (the roads
// through CComPort, the port dialogs through CPortSignals) comes in here, so that no refusal can
// be skipped by taking another door: the name stays under /dev/, the machine's console, this
// program's own terminal and another session's are refused before and after the open, a name
// with no UART behind it and anything that is no terminal are refused, and the port is claimed
// for exclusive use.

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>

#include "file_descriptor/file_descriptor.h"
#include "serial/open_failure.h"

// The port `portName` stands for, opened (O_NONBLOCK, O_NOCTTY) and claimed (flock, then
// TIOCEXCL), nothing written to it yet; or no descriptor, with `*failure` saying why. On
// success `*failure` names the device, with kind kNone.
CFileDescriptor ClaimPort(const std::string& portName, SOpenFailure* failure);

// Gives the claim up and closes the port. The exclusive flag belongs to the tty, not to the
// descriptor: a tty kept open elsewhere (a pty host) would otherwise refuse every later open
// by an ordinary user.
void ReleasePort(int fd);

// The speeds termios names, both ways: none, or -1, for a rate or code it has not.
std::optional<speed_t> SpeedFor(std::int32_t rate);
std::int32_t RateFor(speed_t speed);
