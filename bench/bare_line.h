#pragma once
// A road's exchanges driven the barest way a program can: one write of the request, plain
// blocking reads until the reply is in, nothing else. The floor and the replay both use it, so
// that what they leave out is exactly what korvel-update adds.

#include <string>

#include "bench/road_script.h"
#include "file_descriptor/file_descriptor.h"

// Opens `path` (a pty slave) raw, with reads that block until a byte comes, or give up after
// five seconds of silence rather than hang the benchmark. None with the reason in `error`.
CFileDescriptor OpenBareLine(const std::string& path, std::string* error);
// Every exchange of `script` in order: its request bytes (`sendRequests`) or as many filler
// bytes, then its reply count read whole. Seconds from the first write to the last reply, or a
// negative value when the line broke off or fell silent.
double RunBareExchanges(int fd, const SRoadScript& script, bool sendRequests);

// The same exchanges with only the waits korvel-update's port makes on a paced line: one wait
// for a reply's first byte, one sleep for the line time of the rest (on a timer without slack,
// as the port's), then the read of it. What the machine charges for those wake-ups, with
// nothing else around them, is the floor of korvel-update's own CPU on a paced road.
struct SWaitingRun {
    double seconds = -1;     // from the first write to the last reply; negative when it broke off
    double cpuSeconds = 0;   // user + system of the thread that ran them
    long wakeUps = 0;        // its voluntary context switches
};
SWaitingRun RunWaitingExchanges(int fd, const SRoadScript& script);

// Moves all `length` bytes, however many calls it takes.
bool ReadFull(int fd, std::uint8_t* buffer, std::size_t length);
bool WriteFull(int fd, const std::uint8_t* buffer, std::size_t length);
// The longest request or reply of `script`, for sizing buffers.
std::size_t LargestTransfer(const SRoadScript& script);
