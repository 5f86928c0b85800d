#pragma once
// What the simulated programmer holds, as Intel HEX files a user can compare with the firmware
// they built with: program-memory.hex and eeprom.hex (what the bootloader road wrote into the
// programmer itself) and socket-chip.hex (what the socket road wrote into the chip in the ZIP
// socket: its program memory at 0x0000, its data EEPROM at 0xF00000).

#include <string>

#include "sim/programmer_model.h"

// Writes the three files into `directory` (which must exist; korvel-sim makes it at start). Each
// file is written beside its old self and renamed into place, so a reader never sees half a dump.
// False with the reason in `error` when a file cannot be written.
bool DumpMemories(const CProgrammerModel& model, const std::string& directory, std::string* error);

// True for the exchange kinds that end a road, after which a dump is worth writing.
bool EndsARoad(const std::string& exchange);
