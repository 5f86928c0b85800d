#pragma once
// The Windows API for the native shell. The protocol's seam has operations named MessageBox and
// SetWindowText; the API's macros of those names would rename them in some files and not in
// others, so they go, and this code calls MessageBoxA and SetWindowTextA by their own names.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#undef MessageBox
#undef SetWindowText
