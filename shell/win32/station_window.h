#pragma once
// The station window: several programmers updated at once, one row each, from one window
// (firmware_updater.exe --station). The station runs on a thread of its own and tells the
// window what changed by posted messages; the window only draws and passes on what a person
// asks (Update all, Stop all, Check, Watch, a row's Yes, No, Stop and Update), and never waits
// on the station. While a road runs, a close is refused with words: Stop all ends the roads at
// their next exchange, and the window closes once they have.

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "shell/win32/demonstration_banner.h"
#include "shell/win32/font_units.h"
#include "shell/win32/station_rows_panel.h"
#include "shell/win32/windows_api.h"
#include "station/station.h"

class CStationPoster;

// korvel-update.exe beside this program, which runs each road.
std::string RoadProgramBesideThisOne();

class CStationWindow {
public:
    explicit CStationWindow(SStationOptions options);
    // Ends a station still running (the process is going): its roads stop, and it is waited for.
    ~CStationWindow();
    CStationWindow(const CStationWindow&) = delete;
    CStationWindow& operator=(const CStationWindow&) = delete;

    // Makes and shows the window; with `withStation`, starts the station (the ports given at
    // once, else the port list's rows). Without it the window shows only what it is given, for
    // tests that look at the rows.
    HWND Create(bool withStation = true);
    // Runs the window until it has gone; the station's exit status (0 every road completed).
    int Run();

    // What the station posts, on the window's thread.
    void ShowRow(const SStationRow& row);
    void ShowMessage(const std::string& text);
    void ShowSummary(const std::string& text);
    // A close request (the close box, Alt+F4, Escape): refused while a road runs.
    void RequestClose();

    HWND Window() const { return m_window; }
    HWND UpdateAllButton() const { return m_updateAll; }
    HWND StopAllButton() const { return m_stopAll; }
    HWND CheckButton() const { return m_check; }
    HWND WatchBox() const { return m_watch; }
    HWND RowsLabel() const { return m_rowsLabel; }
    HWND SummaryLabel() const { return m_summary; }
    HWND MessageLabel() const { return m_message; }
    HWND DemonstrationBanner() const
    {
        return m_demonstration ? m_demonstration->Window() : nullptr;
    }
    const CStationRowsPanel& Rows() const { return *m_rows; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCommand(int id, int notification);
    void OnRowCommand(std::size_t rowId, ERowCommand command);
    void CreateControls();
    void LayOut();
    // Everything the station said since the window last looked.
    void ShowNews();
    // The station's Run has returned: a window that was closing goes now.
    void OnFinished();
    void EnableCommands(bool enabled);
    // Whether a station runs that takes orders: not while the window closes, nor once it ended.
    bool TakesCommands() const;
    HWND AddButton(const char* text, int id, DWORD style);
    HWND AddText(const char* text);

    SStationOptions m_options;
    HWND m_window = nullptr;
    HFONT m_font = nullptr;
    HFONT m_bold = nullptr;
    SFontUnits m_units;
    HICON m_icon = nullptr;
    HWND m_updateAll = nullptr;
    HWND m_stopAll = nullptr;
    HWND m_check = nullptr;
    HWND m_watch = nullptr;
    HWND m_rowsLabel = nullptr;
    HWND m_summary = nullptr;
    HWND m_message = nullptr;
    std::string m_messageText;
    HWND m_lastFocus = nullptr;   // while the window is not active
    std::unique_ptr<CDemonstrationBanner> m_demonstration;
    std::unique_ptr<CStationRowsPanel> m_rows;
    std::unique_ptr<CStationPoster> m_poster;
    std::unique_ptr<CStation> m_station;
    std::thread m_thread;          // runs m_station
    int m_exitStatus = 0;          // the station's, once its thread has ended
    bool m_closing = false;        // a close was taken: the window goes once the station has ended
    bool m_stationEnded = false;   // its Run has returned
    // Ports named on the command line start at once: until their rows show, their roads are
    // starting, and a close is no more taken than while they run.
    bool m_rowsToCome = false;
};
