#include "shell/win32/station_rows_panel.h"

#include <algorithm>

#include "shell/win32/window_class.h"

namespace {

constexpr char kPanelClass[] = "KorvelStationRows";

int ClientWidth(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    return client.right;
}

int ClientHeight(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    return client.bottom;
}

}   // namespace

CStationRowsPanel::CStationRowsPanel(HWND parent, HFONT font, HFONT bold, SFontUnits units,
                                     CStationRowView::CCommand command)
    : m_font(font), m_bold(bold), m_units(units), m_command(std::move(command))
{
    RegisterPlainWindowClass(kPanelClass);
    // The rows' controls are Tab's, as if they were the window's own.
    m_window = CreateWindowExA(WS_EX_CONTROLPARENT | WS_EX_CLIENTEDGE, kPanelClass, "",
                               WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_CLIPCHILDREN, 0, 0, 0, 0,
                               parent, nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PanelProc));
    LayOut();
}

CStationRowsPanel::~CStationRowsPanel()
{
    m_rows.clear();
    if (IsWindow(m_window)) {
        SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
}

void CStationRowsPanel::Show(const SStationRow& row)
{
    auto found = m_byId.find(row.id);
    if (found == m_byId.end()) {
        m_rows.push_back(std::make_unique<CStationRowView>(m_window, m_font, m_bold, m_units,
                                                           row.id, m_command));
        found = m_byId.emplace(row.id, m_rows.back().get()).first;
    }
    found->second->Show(row);
    LayOut();
}

bool CStationRowsPanel::AnyBusy() const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [](const auto& row) { return row->IsBusy(); });
}

int CStationRowsPanel::ContentHeight() const
{
    const int width = ClientWidth(m_window);
    int height = 0;
    for (const auto& row : m_rows) {
        height += row->Height(width);
    }
    return height;
}

void CStationRowsPanel::LayOut()
{
    const int content = ContentHeight();
    const int page = ClientHeight(m_window);
    m_scroll = std::clamp(m_scroll, 0, std::max(0, content - page));
    SCROLLINFO scroll{};
    scroll.cbSize = sizeof scroll;
    scroll.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    scroll.nMin = 0;
    scroll.nMax = std::max(0, content - 1);
    scroll.nPage = static_cast<UINT>(page);
    scroll.nPos = m_scroll;
    SetScrollInfo(m_window, SB_VERT, &scroll, TRUE);
    // The scroll bar may have come or gone: the rows take the width that is left.
    const int width = ClientWidth(m_window);
    int top = -m_scroll;
    for (const auto& row : m_rows) {
        row->Place(top, width);
        top += row->Height(width);
    }
}

void CStationRowsPanel::ScrollTo(int position)
{
    const int before = m_scroll;
    m_scroll = position;
    LayOut();
    if (m_scroll != before) {
        InvalidateRect(m_window, nullptr, TRUE);
    }
}

void CStationRowsPanel::ShowWhole(HWND row)
{
    RECT place{};
    GetWindowRect(row, &place);
    MapWindowPoints(HWND_DESKTOP, m_window, reinterpret_cast<POINT*>(&place), 2);
    const int page = ClientHeight(m_window);
    if (place.top < 0) {
        ScrollTo(m_scroll + place.top);
    } else if (place.bottom > page) {
        ScrollTo(m_scroll + std::min<int>(place.top, place.bottom - page));
    }
}

LRESULT CALLBACK CStationRowsPanel::PanelProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam)
{
    auto* panel = reinterpret_cast<CStationRowsPanel*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (panel == nullptr) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    switch (message) {
    case WM_SIZE:
        panel->LayOut();
        return 0;
    case WM_VSCROLL: {
        const int line = panel->m_units.Y(8), page = ClientHeight(window);
        SCROLLINFO scroll{};
        scroll.cbSize = sizeof scroll;
        scroll.fMask = SIF_TRACKPOS;
        GetScrollInfo(window, SB_VERT, &scroll);
        int position = panel->m_scroll;
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            position -= line;
            break;
        case SB_LINEDOWN:
            position += line;
            break;
        case SB_PAGEUP:
            position -= page;
            break;
        case SB_PAGEDOWN:
            position += page;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            position = scroll.nTrackPos;
            break;
        case SB_TOP:
            position = 0;
            break;
        case SB_BOTTOM:
            position = panel->ContentHeight();
            break;
        default:
            break;
        }
        panel->ScrollTo(position);
        return 0;
    }
    case WM_MOUSEWHEEL:
        panel->ScrollTo(panel->m_scroll -
                        GET_WHEEL_DELTA_WPARAM(wParam) * 3 * panel->m_units.Y(8) / WHEEL_DELTA);
        return 0;
    case kMessageRowFocused:
        panel->ShowWhole(reinterpret_cast<HWND>(lParam));
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
