#pragma once
// The demonstration image's warning as a banner in a dialog, in the dialog's font made bold and
// wrapped to the width it is given. In a build that carries a release there is no banner.

#include "shell/win32/windows_api.h"

class CDemonstrationBanner {
public:
    // A hidden label in `dialog`, centred or flush left; none in a release build.
    CDemonstrationBanner(HWND dialog, bool centred);
    ~CDemonstrationBanner();
    CDemonstrationBanner(const CDemonstrationBanner&) = delete;
    CDemonstrationBanner& operator=(const CDemonstrationBanner&) = delete;

    // The line's control; null in a release build.
    HWND Window() const { return m_label; }
    // Puts the line at `left`, `top`, `width` pixels wide and as tall as its wrapped text;
    // returns its bottom.
    int Place(int left, int top, int width);

private:
    HWND m_label = nullptr;
    HFONT m_font = nullptr;
    UINT m_drawing;   // how the control wraps and aligns its text, for measuring it
};
