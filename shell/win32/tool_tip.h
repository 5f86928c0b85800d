#pragma once
// A tooltip over one or more controls of a dialog: the text shows when the pointer rests on
// the control. The texts are kept here, since the platform only points at them.

#include <map>
#include <string>

#include "shell/win32/windows_api.h"

class CToolTip {
public:
    explicit CToolTip(HWND dialog);
    ~CToolTip();
    CToolTip(const CToolTip&) = delete;
    CToolTip& operator=(const CToolTip&) = delete;

    // Puts `text` over `control`; an empty text takes the tip away.
    void SetTip(HWND control, const std::string& text);

    HWND Window() const { return m_window; }

private:
    HWND m_dialog;
    HWND m_window;
    std::map<HWND, std::string> m_texts;
};
