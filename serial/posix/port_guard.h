#pragma once
// What a signal handler may still do for the ports this process has open, when the program
// must end at once or a stop must not wait out a reply's timeout: every call meant for a
// handler is async-signal-safe (atomics, tcsetattr, tcflush, ioctl, write, clock_gettime).

#include <linux/serial.h>
#include <termios.h>

#include <chrono>
#include <optional>

// The port `fd` is open, and `atClose` is the record its close puts back. Called by CComPort
// once it has read the settings it found; ReleaseOpenPort before it closes the descriptor.
void GuardOpenPort(int fd, const termios& atClose);
// The serial record (low-latency mode) the close of the guarded port `fd` puts back, when the
// open changed it.
void GuardSerialFlags(int fd, const serial_struct& atClose);
void ReleaseOpenPort(int fd);
// The record the close of the first guarded port puts back, false while none is open: a road of
// a station hands it to the station, which puts it back should the road's process die.
bool GuardedPortSettings(termios* atClose);

// For a handler that ends the program: puts every guarded port's settings and serial record
// back and clears its exclusive flag, as its close would, without waiting for queued bytes to
// leave.
void RestoreOpenPortsNow();

// A stop was asked: from now on no wait for a port lasts more than kStopGrace, so a reply
// already on its way still arrives whole (64 bytes take 33 ms at 19200 baud, a USB adapter
// adds its 16 ms latency timer), and a silent one no longer holds the stop for the whole reply
// timeout: the program ends within a tenth of a second. PreparePortWaits (outside any handler,
// before the stop can come) makes the descriptor through which the stop wakes a wait that has
// already begun.
inline constexpr std::chrono::milliseconds kStopGrace{80};
void PreparePortWaits();
void CutPortWaits();

// For the port's own waits: the wake descriptor to watch beside the line (-1 when there is
// none, or once the cut is known and the deadline says it all), and the moment the waits must
// end by (none before a stop).
int PortWakeDescriptor();
std::optional<std::chrono::steady_clock::time_point> PortWaitsEnd();
