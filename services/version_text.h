#pragma once
// What `--version` answers, the same in every front end: the program and its version, then the
// firmware its build carries (FirmwareBuildText).

#include <string>

std::string VersionText(const std::string& program);
