#pragma once
// The name screen readers give a control where it must differ from the control's visible text
// ("Update" for "U P D A T E", whose spaced letters they would read one by one).

#include "shell/win32/windows_api.h"

// Gives `control` the accessible name `name` through the platform's dynamic annotation of its
// standard accessible object; the visible text stays. True when the platform took it.
bool SetAccessibleName(HWND control, const char* name);
// Takes the name away again, as the annotation wants before its window is destroyed.
void ClearAccessibleName(HWND control);
