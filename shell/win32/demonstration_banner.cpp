#include "shell/win32/demonstration_banner.h"

#include "services/window_texts.h"

CDemonstrationBanner::CDemonstrationBanner(HWND dialog, bool centred)
    : m_drawing(DT_WORDBREAK | DT_NOPREFIX | (centred ? DT_CENTER : DT_LEFT))
{
    const char* text = DemonstrationNotice();
    if (text[0] == '\0') {
        return;
    }
    LOGFONTA bold{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)), sizeof bold, &bold);
    bold.lfWeight = FW_BOLD;
    m_font = CreateFontIndirectA(&bold);
    m_label =
        CreateWindowExA(0, "STATIC", text, WS_CHILD | SS_NOPREFIX | (centred ? SS_CENTER : SS_LEFT),
                        0, 0, 0, 0, dialog, nullptr, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(m_label, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
}

CDemonstrationBanner::~CDemonstrationBanner()
{
    // The control goes with its dialog; the font is this line's own.
    if (m_font != nullptr) {
        DeleteObject(m_font);
    }
}

int CDemonstrationBanner::Place(int left, int top, int width)
{
    if (m_label == nullptr) {
        return top;
    }
    const HDC context = GetDC(m_label);
    const HGDIOBJ previous = SelectObject(context, m_font);
    RECT room{0, 0, width, 0};
    DrawTextA(context, DemonstrationNotice(), -1, &room, m_drawing | DT_CALCRECT);
    SelectObject(context, previous);
    ReleaseDC(m_label, context);
    SetWindowPos(m_label, nullptr, left, top, width, room.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    return top + room.bottom;
}
