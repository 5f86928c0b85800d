#pragma once
// The station window's list of programmers: a panel of rows, one a programmer, in the order
// the station made them, that scrolls when they are more than it can show. Tab goes from row
// to row through their buttons, and the panel scrolls to the row whose button has the focus.

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

#include "shell/win32/station_row_view.h"

class CStationRowsPanel {
public:
    CStationRowsPanel(HWND parent, HFONT font, HFONT bold, SFontUnits units,
                      CStationRowView::CCommand command);
    ~CStationRowsPanel();
    CStationRowsPanel(const CStationRowsPanel&) = delete;
    CStationRowsPanel& operator=(const CStationRowsPanel&) = delete;

    // A new row, or a change in one.
    void Show(const SStationRow& row);
    // Whether a road runs or stops on any row.
    bool AnyBusy() const;

    HWND Window() const { return m_window; }
    const std::vector<std::unique_ptr<CStationRowView>>& Rows() const { return m_rows; }
    // How tall the rows are together at the panel's width.
    int ContentHeight() const;

private:
    static LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void LayOut();
    void ScrollTo(int position);
    void ShowWhole(HWND row);

    HWND m_window = nullptr;
    HFONT m_font;
    HFONT m_bold;
    SFontUnits m_units;
    CStationRowView::CCommand m_command;
    std::vector<std::unique_ptr<CStationRowView>> m_rows;
    std::map<std::size_t, CStationRowView*> m_byId;
    int m_scroll = 0;   // pixels of the rows scrolled out above
};
