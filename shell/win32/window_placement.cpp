/*
 * Sizes and places dialogs by catching them as they are created. CPlacedBoxes sets a hook on the
 * current thread, and OnCbt swaps each new dialog's procedure for PlaceOnceInitialised, keeping
 * the old one as a property of the window. PlaceOnceInitialised passes messages on to the old
 * procedure until WM_INITDIALOG has been handled, then puts that procedure back and runs FitTitle
 * and CentreOnOwner, in that order.
 */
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

}   // namespace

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
    // WM_NCDESTROY covers a dialog destroyed before it initialised: its property must still be
    // removed.
    if (message == WM_INITDIALOG || message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        RemovePropA(window, kOwnProcedure);
    }
    if (message == WM_INITDIALOG) {
        // Fitting may widen the window, so centring has to come second.
        FitTitle(window);
        CentreOnOwner(window);
    }
    return result;
}
