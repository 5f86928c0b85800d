#pragma once
// The windows of this program that no template makes (the station window, its list and its
// rows) are of classes registered once, painted in the dialogs' colour; each window then puts
// its own procedure in.

#include "shell/win32/windows_api.h"

// Registers the class `name` the first time it is asked for, with `icon` as its windows' icon.
void RegisterPlainWindowClass(const char* name, HICON icon = nullptr);
