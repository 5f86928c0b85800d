#pragma once
// Where windows open: the main window in the middle of its screen, every dialog and box in the
// middle of the window that owns it, and no box so narrow that its title or a path in it is cut.

#include "shell/win32/windows_api.h"

// Centres `window` on its owner, or on the work area of its screen when it has no owner or the
// owner is not shown yet (a box raised while the main window initialises); kept on that screen.
void CentreOnOwner(HWND window);

// Widens a box until its longest word (a file's path) fits on a line of the box's text, as far
// as its screen allows: a path broken across lines reads as two. The buttons stay centred
// under the text, and the box is as tall as the text then needs.
void FitLongestWord(HWND window);

// Widens `window` until its caption shows its whole title, moving its controls by half the
// difference so that what was centred stays centred.
void FitTitle(HWND window);

// While it lives, every dialog window the platform makes on this thread (message boxes, the
// platform's configuration dialog) is fitted to its title and centred once it has initialised.
// Windows made before it are left where they are.
class CPlacedBoxes {
public:
    CPlacedBoxes();
    ~CPlacedBoxes();
    CPlacedBoxes(const CPlacedBoxes&) = delete;
    CPlacedBoxes& operator=(const CPlacedBoxes&) = delete;

private:
    static LRESULT CALLBACK OnCbt(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK PlaceOnceInitialised(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam);

    HHOOK m_hook;
};

// While it lives, a box placed on this thread keeps clear of `area` (screen coordinates): one
// that would cover it stands below it, or above it where the screen has no room below. The
// window's line under its status line is what a box raised during a press must not hide.
class CKeptClear {
public:
    explicit CKeptClear(RECT area);
    ~CKeptClear();
    CKeptClear(const CKeptClear&) = delete;
    CKeptClear& operator=(const CKeptClear&) = delete;

private:
    const RECT* m_previous;
    RECT m_area;
};
