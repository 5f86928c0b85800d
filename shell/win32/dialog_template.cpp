/*
 * Turns the program's own dialog description into the in-memory template that Windows builds
 * dialogs from, as a run of 16-bit words. The constructor writes the header, title and font, then
 * one entry for each control, taking styles and class atoms from the functions above it. Windows
 * reads the fields by position, so their order and widths must stay as they are.
 */
#include "shell/win32/dialog_template.h"

#include "resources/resource_ids.h"

namespace {

constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kStaticAtom = 0x0082;
constexpr WORD kComboBoxAtom = 0x0085;
// Says that the next word is a number, a class atom or resource id, and not the start of a string.
constexpr WORD kOrdinalMarker = 0xFFFF;

}   // namespace

DWORD DialogStyle(const SDialogTemplate& dialogTemplate)
{
    const unsigned style = dialogTemplate.style;
    // Set for every dialog because the constructor always writes a point size and font name;
    // without the flag Windows would take those words for the first control.
    DWORD result = DS_SETFONT;
    result |= (style & kDialogPopup) != 0 ? WS_POPUP : 0;
    result |= (style & kDialogCaption) != 0 ? WS_CAPTION : 0;
    result |= (style & kDialogSystemMenu) != 0 ? WS_SYSMENU : 0;
    result |= (style & kDialogModalFrame) != 0 ? DS_MODALFRAME : 0;
    result |= (style & kDialogVisible) != 0 ? WS_VISIBLE : 0;
    return result;
}

DWORD DialogExtendedStyle(const SDialogTemplate& dialogTemplate)
{
    return (dialogTemplate.style & kDialogAppWindow) != 0 ? WS_EX_APPWINDOW : 0;
}

DWORD ControlStyle(const SControlTemplate& control)
{
    const unsigned style = control.style;
    DWORD result = WS_CHILD | WS_VISIBLE;
    result |= (style & kStyleTabStop) != 0 ? WS_TABSTOP : 0;
    result |= (style & kStyleGroup) != 0 ? WS_GROUP : 0;
    switch (control.kind) {
    case EControlKind::kPushButton:
        result |= (style & kStyleDefaultButton) != 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        result |= (style & kStyleFlat) != 0 ? BS_FLAT : 0;
        break;
    case EControlKind::kStaticText:
        result |= (style & kStyleCentred) != 0 ? SS_CENTER : SS_LEFT;
        result |= (style & kStyleNoPrefix) != 0 ? SS_NOPREFIX : 0;
        break;
    case EControlKind::kGroupBox:
        result |= BS_GROUPBOX;
        break;
    case EControlKind::kIcon:
        result |= SS_ICON;
        break;
    case EControlKind::kDropDownList:
        // Drawn by the dialog (DrawListEntry), so that the closed box can show a long name
        // elided in the middle.
        result |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
        // CBS_HASSTRINGS keeps the texts in the box, so it can sort them itself although the
        // dialog draws them.
        result |= (style & kStyleSorted) != 0 ? CBS_SORT : 0;
        result |= (style & kStyleVerticalScroll) != 0 ? WS_VSCROLL : 0;
        break;
    }
    return result;
}

WORD ControlClassAtom(EControlKind kind)
{
    switch (kind) {
    case EControlKind::kPushButton:
    // A group box is a button to Windows; BS_GROUPBOX in its style sets it apart.
    case EControlKind::kGroupBox:
        return kButtonAtom;
    case EControlKind::kStaticText:
    case EControlKind::kIcon:
        return kStaticAtom;
    case EControlKind::kDropDownList:
        return kComboBoxAtom;
    }
    return kStaticAtom;
}

CDialogTemplateBuffer::CDialogTemplateBuffer(const SDialogTemplate& dialogTemplate)
{
    AddDword(DialogStyle(dialogTemplate));
    AddDword(DialogExtendedStyle(dialogTemplate));
    // Windows reads exactly this many entries, so the loop below must write one for each control
    // and skip none.
    Add(static_cast<WORD>(dialogTemplate.controls.size()));
    Add(0);   // x and y: the system centres a dialog with DS_MODALFRAME on its owner
    Add(0);
    Add(static_cast<WORD>(dialogTemplate.width));
    Add(static_cast<WORD>(dialogTemplate.height));
    Add(0);   // no menu
    Add(0);   // the predefined dialog class
    AddText(dialogTemplate.title);
    Add(static_cast<WORD>(dialogTemplate.fontPointSize));
    AddText(dialogTemplate.fontName);

    for (const SControlTemplate& control : dialogTemplate.controls) {
        // Each control entry must start on a 32-bit boundary, and the texts before it can end on
        // an odd word.
        AlignToDword();
        AddDword(ControlStyle(control));
        AddDword(0);
        Add(static_cast<WORD>(control.x));
        Add(static_cast<WORD>(control.y));
        Add(static_cast<WORD>(control.width));
        Add(static_cast<WORD>(control.height));
        Add(static_cast<WORD>(control.id));   // kControlNone is the platform's 0xFFFF
        Add(kOrdinalMarker);
        Add(ControlClassAtom(control.kind));
        if (control.kind == EControlKind::kIcon) {
            // An icon's title field holds its resource id behind the marker, in place of a text.
            Add(kOrdinalMarker);
            Add(static_cast<WORD>(control.iconId));
        } else {
            AddText(control.text);
        }
        Add(0);   // no creation data
    }
}

void CDialogTemplateBuffer::AddDword(DWORD value)
{
    // Low word first, as a 32-bit value lies in memory: 0x00040000 is stored as 0x0000, 0x0004.
    Add(LOWORD(value));
    Add(HIWORD(value));
}

void CDialogTemplateBuffer::AddText(const char* text)
{
    for (const char* letter = text; *letter != '\0'; ++letter) {
        // Widens each byte to one UTF-16 unit, which suits ASCII and Latin-1 text. The cast stops
        // a signed char from extending its sign: 0xE9 gives 0x00E9, not 0xFFE9.
        Add(static_cast<unsigned char>(*letter));
    }
    Add(0);
}

void CDialogTemplateBuffer::AlignToDword()
{
    // 25 words get one zero word and become 26; an even count stays. This counts from the start of
    // m_words, so the buffer itself must also begin on a 32-bit boundary.
    if (m_words.size() % 2 != 0) {
        Add(0);
    }
}
