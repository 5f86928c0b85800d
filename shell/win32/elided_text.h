#pragma once
// Port names can be long (a stored device path, an adapter's by-id name): the list shows them
// whole, and the closed box shows the beginning and the end with "..." between, never a name
// cut off at one side.

#include <string>

#include "shell/win32/windows_api.h"

// The text of entry `index` of the drop-down list `list`; empty for no entry.
std::string ListEntryText(HWND list, int index);

// The width of `text` in the font selected into `context`.
int TextWidth(HDC context, const std::string& text);

// `text` as it fits into `width` pixels in the font of `context`: whole when it fits, else
// its beginning and end around "...".
std::string ElideMiddle(HDC context, const std::string& text, int width);

// Draws one entry of an owner-drawn drop-down list: whole in the opened list, elided in the
// middle in the closed box.
void DrawListEntry(const DRAWITEMSTRUCT& item);

// The room the closed box of `list` has for its text.
int ClosedBoxTextWidth(HWND list);
