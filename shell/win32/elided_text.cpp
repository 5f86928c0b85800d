/*
 * Paints the entries of an owner-drawn combo box and measures their text. DrawListEntry fetches an
 * entry's text from the list itself and, for the closed box alone, shortens it through
 * ElideMiddle, which searches by repeated TextWidth calls. Widths depend on the font selected into
 * the context, so code measuring outside a paint must select the list's font first.
 */
#include "shell/win32/elided_text.h"

#include <vector>

namespace {

constexpr char kEllipsis[] = "...";
constexpr int kTextMargin = 2;   // pixels between the entry's edge and its text

}   // namespace

std::string ListEntryText(HWND list, int index)
{
    const LRESULT length = SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR) {
        return "";
    }
    // The reported length leaves out the terminator that CB_GETLBTEXT also writes.
    std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(text.data()));
    return text.data();
}

int TextWidth(HDC context, const std::string& text)
{
    SIZE size{};
    GetTextExtentPoint32A(context, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

std::string ElideMiddle(HDC context, const std::string& text, int width)
{
    if (TextWidth(context, text) <= width) {
        return text;
    }
    // The most letters kept, half from each end, that still fit beside the ellipsis.
    std::size_t low = 0;
    std::size_t high = text.size();
    // Stays the answer when not even one letter fits, though the dots alone may be wider than the
    // room.
    std::string best = kEllipsis;
    while (low < high) {
        // Rounded up so the range always shrinks: at low 4 and high 5, rounding down would retry 4
        // for ever. Ten letters first try 5: three in front, two behind.
        const std::size_t kept = (low + high + 1) / 2;
        const std::size_t head = (kept + 1) / 2;
        const std::string candidate =
            text.substr(0, head) + kEllipsis + text.substr(text.size() - (kept - head));
        if (TextWidth(context, candidate) <= width) {
            best = candidate;
            low = kept;
        } else {
            high = kept - 1;
        }
    }
    return best;
}

void DrawListEntry(const DRAWITEMSTRUCT& item)
{
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // An empty list is drawn as item -1: background and focus only.
    if (item.itemID != static_cast<UINT>(-1)) {
        RECT room = item.rcItem;
        room.left += kTextMargin;
        room.right -= kTextMargin;
        const std::string text = ListEntryText(item.hwndItem, static_cast<int>(item.itemID));
        const bool closedBox = (item.itemState & ODS_COMBOBOXEDIT) != 0;
        const std::string shown =
            closedBox ? ElideMiddle(item.hDC, text, room.right - room.left) : text;
        SetBkMode(item.hDC, TRANSPARENT);
        SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        DrawTextA(item.hDC, shown.c_str(), static_cast<int>(shown.size()), &room,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if ((item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0) {
        DrawFocusRect(item.hDC, &item.rcItem);
    }
}

int ClosedBoxTextWidth(HWND list)
{
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (!GetComboBoxInfo(list, &info)) {
        return 0;
    }
    // Must take off the same margins as DrawListEntry, or the test for an elided name disagrees
    // with the painting.
    return info.rcItem.right - info.rcItem.left - 2 * kTextMargin;
}
