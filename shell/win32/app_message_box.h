#pragma once
// The application's message box: the program's name as its title, as every box the program
// raises has it.

#include <string>

#include "shell/win32/windows_api.h"

// The program's file name without folder and extension ("firmware_updater").
std::string AppTitle();

// A modal box centred on `owner` with `title` (AppTitle() when empty), wide enough for its whole
// title; the platform's answer.
int ShowMessageBox(HWND owner, const std::string& text, unsigned style,
                   const std::string& title = "");
