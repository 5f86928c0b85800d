#include "shell/win32/tool_tip.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commctrl.h>

namespace {

// Wide enough for a sentence or two, so that a long reason wraps instead of running off the
// screen.
constexpr int kTipWidth = 400;

}   // namespace

CToolTip::CToolTip(HWND dialog)
    : m_dialog(dialog),
      m_window(CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                               GetModuleHandleA(nullptr), nullptr))
{
    SendMessageA(m_window, TTM_SETMAXTIPWIDTH, 0, kTipWidth);
}

CToolTip::~CToolTip()
{
    if (IsWindow(m_window)) {
        DestroyWindow(m_window);
    }
}

void CToolTip::SetTip(HWND control, const std::string& text)
{
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;   // the size the version 6 controls of the manifest expect
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = m_dialog;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    const bool present = m_texts.count(control) != 0;
    if (text.empty()) {
        if (present) {
            SendMessageA(m_window, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
            m_texts.erase(control);
        }
        return;
    }
    std::string& kept = m_texts[control];
    kept = text;
    tool.lpszText = kept.data();
    SendMessageA(m_window, present ? TTM_UPDATETIPTEXTA : TTM_ADDTOOLA, 0,
                 reinterpret_cast<LPARAM>(&tool));
}
