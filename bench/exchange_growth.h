#pragma once
// Does the cost of one exchange grow with the length of a road? The link's own flash phases
// (504 blocks written, 504 read back and compared) run `repeats` times in a row over CComPort
// against korvel-sim in its bootloader, the bootloader taking a phase that starts again from
// its first block as a new pass. Flat figures at 1x, 2x and 4x mean nothing in the port or the
// link piles up per block.

#include <string>

#include "bench/programs.h"

// Seconds per exchange of the repeated phases, or a negative value with the reason in `error`.
double GrowthSecondsPerExchange(const SPrograms& programs, int repeats, std::string* error);
