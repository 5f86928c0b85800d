#include "shell/win32/window_placement.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A dialog window made while the hook is in place keeps its own window procedure here until
// it has initialised: a box lays itself out while it initialises (and may be activated halfway
// through), so it is widened and placed only once that is done. Windows that were there
// before (the owner, activated again as a box closes) stay where they are.
constexpr char kOwnProcedure[] = "korvel.own-procedure";
constexpr char kDialogClass[] = "#32770";

RECT WorkAreaOf(HWND window)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    return monitor.rcWork;
}

LONG Width(const RECT& rect)
{
    return rect.right - rect.left;
}
LONG Height(const RECT& rect)
{
    return rect.bottom - rect.top;
}

std::string TitleOf(HWND window)
{
    // One character more than the length, for the terminating null that GetWindowTextA writes.
    std::vector<char> title(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    GetWindowTextA(window, title.data(), static_cast<int>(title.size()));
    return title.data();
}

thread_local const RECT* t_keptClear = nullptr;   // what this thread's boxes must not cover

// Moves `window` off the area kept clear, below it or else above it, within its screen.
void KeepClear(HWND window)
{
    if (t_keptClear == nullptr) {
        return;
    }
    const RECT clear = *t_keptClear;
    RECT box{};
    GetWindowRect(window, &box);
    RECT overlap{};
    if (!IntersectRect(&overlap, &box, &clear)) {
        return;
    }
    const RECT area = WorkAreaOf(window);
    constexpr LONG kGap = 4;
    LONG top = clear.bottom + kGap;
    if (top + Height(box) > area.bottom) {
        top = clear.top - kGap - Height(box);
    }
    if (top < area.top) {
        return;   // no room on either side: centred, as every box
    }
    SetWindowPos(window, nullptr, box.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The box's text: the static control with the longest text (its icon is a static too).
HWND TextControlOf(HWND box)
{
    HWND found = nullptr;
    int longest = 0;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        char childClass[16] = {};
        GetClassNameA(child, childClass, sizeof childClass);
        const int length = GetWindowTextLengthA(child);
        if (_stricmp(childClass, "Static") == 0 && length > longest) {
            found = child;
            longest = length;
        }
    }
    return found;
}

}   // namespace

void FitLongestWord(HWND window)
{
    const HWND text = TextControlOf(window);
    if (text == nullptr) {
        return;
    }
    const std::string words = TitleOf(text);
    const HDC context = GetDC(text);
    const HGDIOBJ previous =
        SelectObject(context, reinterpret_cast<HFONT>(SendMessageA(text, WM_GETFONT, 0, 0)));
    LONG longest = 0;
    for (std::size_t start = 0; start < words.size();) {
        const std::size_t end = std::min(words.find_first_of(" \n", start), words.size());
        SIZE size{};
        GetTextExtentPoint32A(context, words.c_str() + start, static_cast<int>(end - start), &size);
        longest = std::max(longest, size.cx);
        start = end + 1;
    }
    RECT place{};
    GetWindowRect(text, &place);
    MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&place), 2);
    RECT frame{};
    GetWindowRect(window, &frame);
    const LONG room = Width(WorkAreaOf(window)) - Width(frame);
    const LONG grow = std::min(longest - Width(place), room);
    if (grow <= 0) {
        SelectObject(context, previous);
        ReleaseDC(text, context);
        return;
    }
    // Wider, the text may take fewer lines: the box is as tall as the text now needs.
    RECT needed{0, 0, Width(place) + grow, 0};
    DrawTextA(context, words.c_str(), static_cast<int>(words.size()), &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(context, previous);
    ReleaseDC(text, context);
    const LONG taller = std::max<LONG>(Height(needed), 0) - Height(place);

    SetWindowPos(window, nullptr, 0, 0, Width(frame) + grow, Height(frame) + taller,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        RECT at{};
        GetWindowRect(child, &at);
        MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&at), 2);
        if (child == text) {
            SetWindowPos(child, nullptr, 0, 0, Width(at) + grow, Height(at) + taller,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else if (at.top >= place.bottom) {   // the buttons under the text, centred
            SetWindowPos(child, nullptr, at.left + grow / 2, at.top + taller, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
}

void CentreOnOwner(HWND window)
{
    const HWND owner = GetWindow(window, GW_OWNER);
    const RECT area = WorkAreaOf(owner != nullptr ? owner : window);
    RECT around = area;
    // A hidden or minimised owner has no useful rectangle, so `around` stays the work area.
    if (owner != nullptr && IsWindowVisible(owner) && !IsIconic(owner)) {
        GetWindowRect(owner, &around);
    }
    RECT rect{};
    GetWindowRect(window, &rect);
    LONG left = around.left + (Width(around) - Width(rect)) / 2;
    LONG top = around.top + (Height(around) - Height(rect)) / 2;
    // The left and top limits are applied last, so they win for a window larger than the area:
    // width 2000 on 0 to 1920 centres at -40, is cut to -80, and ends at 0.
    left = std::max(area.left, std::min(left, area.right - Width(rect)));
    top = std::max(area.top, std::min(top, area.bottom - Height(rect)));
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FitTitle(HWND window)
{
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        return;
    }
    const std::string title = TitleOf(window);
    const HDC context = GetDC(window);
    const HFONT font = CreateFontIndirectA(&metrics.lfCaptionFont);
    const HGDIOBJ previous = SelectObject(context, font);
    SIZE text{};
    GetTextExtentPoint32A(context, title.c_str(), static_cast<int>(title.size()), &text);
    // A font must not be deleted while a device context still has it selected.
    SelectObject(context, previous);
    DeleteObject(font);
    ReleaseDC(window, context);

    // The caption holds the window icon's place, the title, and the close button, with a
    // margin at both ends.
    const int frame = GetSystemMetrics(SM_CXDLGFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
    // With a 200 pixel title, 36 for the caption width, a 16 pixel icon and a frame of 7, this is
    // 200 + 72 + 16 + 28 = 316.
    const int needed =
        text.cx + metrics.iCaptionWidth * 2 + GetSystemMetrics(SM_CXSMICON) + frame * 4;
    RECT rect{};
    GetWindowRect(window, &rect);
    const int grow = needed - Width(rect);
    if (grow <= 0) {
        return;
    }
    SetWindowPos(window, nullptr, 0, 0, Width(rect) + grow, Height(rect),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        RECT place{};
        GetWindowRect(child, &place);
        // SetWindowPos takes a child's position in its parent's client coordinates, while
        // GetWindowRect gives screen ones.
        MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&place), 2);
        SetWindowPos(child, nullptr, place.left + grow / 2, place.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

CPlacedBoxes::CPlacedBoxes()
    : m_hook(SetWindowsHookExA(WH_CBT, OnCbt, nullptr, GetCurrentThreadId()))
{}

CPlacedBoxes::~CPlacedBoxes()
{
    // Null when the hook could not be set; boxes then open where the platform puts them.
    if (m_hook != nullptr) {
        UnhookWindowsHookEx(m_hook);
    }
}

LRESULT CALLBACK CPlacedBoxes::OnCbt(int code, WPARAM wParam, LPARAM lParam)
{
    const HWND window = reinterpret_cast<HWND>(wParam);
    char windowClass[16] = {};
    // The code is tested first because wParam is a window handle only for some hook codes.
    if (code == HCBT_CREATEWND && GetClassNameA(window, windowClass, sizeof windowClass) > 0 &&
        std::string(windowClass) == kDialogClass) {
        // Stored before the swap, since PlaceOnceInitialised needs it from its first message on.
        SetPropA(window, kOwnProcedure,
                 reinterpret_cast<HANDLE>(GetWindowLongPtrW(window, GWLP_WNDPROC)));
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PlaceOnceInitialised));
    }
    // A nonzero result would stop the window from being created, so the next hook's answer is
    // passed on.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK CPlacedBoxes::PlaceOnceInitialised(HWND window, UINT message, WPARAM wParam,
                                                    LPARAM lParam)
{
    const auto own = reinterpret_cast<WNDPROC>(GetPropA(window, kOwnProcedure));
    const LRESULT result = CallWindowProcW(own, window, message, wParam, lParam);
    if (message == WM_INITDIALOG || message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        RemovePropA(window, kOwnProcedure);
    }
    if (message == WM_INITDIALOG) {
        FitLongestWord(window);
        FitTitle(window);
        CentreOnOwner(window);
        KeepClear(window);
    }
    return result;
}

CKeptClear::CKeptClear(RECT area) : m_previous(t_keptClear), m_area(area)
{
    t_keptClear = &m_area;
}

CKeptClear::~CKeptClear()
{
    t_keptClear = m_previous;
}
