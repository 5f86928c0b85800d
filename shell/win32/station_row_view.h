#pragma once
// One programmer's row in the station window: the port as a person knows it, the road, a bar
// with the phase, percentage and time left, the status text (or the socket road's question,
// or the result with its lettered box), a note (a refusal, another program on the port) and
// what a failure means; on its right the row's own Yes and No (while its question waits), Stop
// and Update, real buttons that Tab reaches. The row is a child window of its own that holds
// its controls, and grows with its texts.

#include <cstddef>
#include <functional>
#include <string>

#include "shell/win32/font_units.h"
#include "shell/win32/windows_api.h"
#include "station/station.h"

// Sent to the row's panel when one of its buttons takes the focus (lParam: the row's window),
// so that Tab never lands on a button scrolled out of sight.
inline constexpr UINT kMessageRowFocused = WM_APP + 30;

// What a row's buttons ask of the station.
enum class ERowCommand { kYes, kNo, kStop, kUpdate };

class CStationRowView {
public:
    using CCommand = std::function<void(std::size_t rowId, ERowCommand command)>;

    // A row in `panel`, drawn in `font` (and `bold` for the port) at `units`; `command` gets
    // every press of its buttons.
    CStationRowView(HWND panel, HFONT font, HFONT bold, SFontUnits units, std::size_t rowId,
                    CCommand command);
    ~CStationRowView();
    CStationRowView(const CStationRowView&) = delete;
    CStationRowView& operator=(const CStationRowView&) = delete;

    // Shows `row` as it stands now.
    void Show(const SStationRow& row);
    // How tall the row is at `width` pixels.
    int Height(int width) const;
    // Puts the row at `top` in its panel, `width` wide, and lays out its controls.
    void Place(int top, int width);

    bool IsBusy() const;   // a road runs or stops on it
    HWND Window() const { return m_window; }
    HWND YesButton() const { return m_yes; }
    HWND NoButton() const { return m_no; }
    HWND StopButton() const { return m_stop; }
    HWND UpdateButton() const { return m_update; }
    // The row's status line (the status text, the question or the result), its note and what
    // a failure means, as shown.
    std::string StatusText() const { return m_statusText; }
    std::string NoteText() const { return m_noteText; }
    std::string DetailText() const { return m_detailText; }

private:
    static LRESULT CALLBACK RowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND AddText(bool bold);
    HWND AddButton(const char* text, int id);
    // How wide the texts' column is in a row `width` wide.
    int TextWidth(int width) const;
    // The line of the road, the bar and the progress text, in a column `textWidth` wide.
    struct SRoadStrip {
        int roadWidth = 0, roadHeight = 0, barWidth = 0;
        int progressOffset = 0, progressTop = 0, progressWidth = 0, progressHeight = 0;
        int height = 0;
    };
    SRoadStrip RoadStrip(int textWidth) const;

    HWND m_window = nullptr;
    HFONT m_font;
    HFONT m_bold;
    SFontUnits m_units;
    std::size_t m_rowId;
    CCommand m_command;
    SStationRow m_row;   // as last shown
    HWND m_label = nullptr;
    HWND m_road = nullptr;
    HWND m_bar = nullptr;
    HWND m_progress = nullptr;
    HWND m_status = nullptr;
    HWND m_note = nullptr;
    HWND m_detail = nullptr;
    HWND m_yes = nullptr;
    HWND m_no = nullptr;
    HWND m_stop = nullptr;
    HWND m_update = nullptr;
    std::string m_labelText, m_roadText, m_progressText, m_statusText, m_noteText, m_detailText;
    bool m_barShown = false;
};
