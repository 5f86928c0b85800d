#pragma once
// Dialog units for windows that are not built from a template: the same measure the templates
// use (a quarter of the font's average character width across, an eighth of its height down),
// so that the station window grows with the font and the screen's DPI as the dialogs do.

#include <string>

#include "shell/win32/windows_api.h"

struct SFontUnits {
    int baseX = 4;
    int baseY = 8;

    int X(int units) const { return MulDiv(units, baseX, 4); }
    int Y(int units) const { return MulDiv(units, baseY, 8); }
};

// The units of `font` on this screen.
SFontUnits FontUnitsOf(HFONT font);

// The dialogs' font (the main window's template's face and size) at the screen's DPI, made
// bold when asked; the caller deletes it.
HFONT CreateDialogFont(bool bold);

// The size `text` takes in `font`: wrapped at `width` pixels when `width` is above 0, on one
// line otherwise.
SIZE TextSize(HFONT font, const std::string& text, int width);
