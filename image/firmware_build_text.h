#pragma once
// What a program's --version says about the firmware its build carries: the file (and whether
// it is the demonstration image) and the CRC-32 of the usable image, one item a line.

#include <string>

std::string FirmwareBuildText();
