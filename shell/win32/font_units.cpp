#include "shell/win32/font_units.h"

#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"

SFontUnits FontUnitsOf(HFONT font)
{
    const HDC context = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(context, font);
    TEXTMETRICA metrics{};
    GetTextMetricsA(context, &metrics);
    // The average width as the platform reckons dialog units: over the 52 letters, rounded.
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE letters{};
    GetTextExtentPoint32A(context, kLetters, 52, &letters);
    SelectObject(context, previous);
    ReleaseDC(nullptr, context);
    return SFontUnits{(letters.cx / 26 + 1) / 2, static_cast<int>(metrics.tmHeight)};
}

HFONT CreateDialogFont(bool bold)
{
    const SDialogTemplate* main = FindDialogTemplate(kDialogUpdater);
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    LOGFONTA font{};
    font.lfHeight = -MulDiv(main->fontPointSize, dpi, 72);
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(font.lfFaceName, main->fontName, LF_FACESIZE);
    return CreateFontIndirectA(&font);
}

SIZE TextSize(HFONT font, const std::string& text, int width)
{
    const HDC context = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(context, font);
    RECT room{0, 0, width > 0 ? width : 0, 0};
    const UINT wrap = width > 0 ? DT_WORDBREAK : DT_SINGLELINE;
    DrawTextA(context, text.empty() ? " " : text.c_str(), -1, &room,
              DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | wrap);
    SelectObject(context, previous);
    ReleaseDC(nullptr, context);
    return SIZE{room.right - room.left, room.bottom - room.top};
}
