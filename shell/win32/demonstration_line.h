#pragma once
// The demonstration image's warning as a line of a dialog, in the dialog's font made bold and
// wrapped to the width it is given. In a build that carries a release there is no line.

#include "shell/win32/windows_api.h"

class CDemonstrationLine {
public:
    // A hidden line in `dialog`, centred or flush left; none in a release build.
    CDemonstrationLine(HWND dialog, bool centred);
    ~CDemonstrationLine();
    CDemonstrationLine(const CDemonstrationLine&) = delete;
    CDemonstrationLine& operator=(const CDemonstrationLine&) = delete;

    // The line's control; null in a release build.
    HWND Window() const { return m_line; }
    // Puts the line at `left`, `top`, `width` pixels wide and as tall as its wrapped text;
    // returns its bottom.
    int Place(int left, int top, int width);

private:
    HWND m_line = nullptr;
    HFONT m_font = nullptr;
    UINT m_drawing;   // how the control wraps and aligns its text, for measuring it
};
