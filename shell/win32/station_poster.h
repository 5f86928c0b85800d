#pragma once
// The station's view for a window. Every call comes on the station's own thread; what it says
// waits here, under a lock of its own, until the window takes it, and the window is only woken
// by a posted message (one while anything waits), so the station never waits on the window.
// A road reports every block: a row's changes that come before the window looks are one
// change, its latest, and no report is lost to a full message queue, its end least of all.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/win32/windows_api.h"
#include "station/station.h"

// Posted to the window when news starts to wait; the window then calls TakeNews.
inline constexpr UINT kMessageStationNews = WM_APP + 20;

// What the station said since the window last looked.
struct SStationNews {
    std::vector<SStationRow> rows;   // each changed row once, as it stands now, by id
    std::vector<std::string> messages;
    std::optional<SStationSummary> summary;
    bool finished = false;   // the station's Run has returned
};

class CStationPoster final : public IStationView {
public:
    explicit CStationPoster(HWND window) : m_window(window) {}

    void OnRowChanged(const SStationRow& row) override;
    void OnMessage(const std::string& text) override;
    void OnSummary(const SStationSummary& summary) override;
    void OnFinished(const std::vector<SStationRow>& rows) override;

    // The window's thread: everything that waits, and the next news wakes the window again.
    SStationNews TakeNews();

private:
    // Under m_mutex: wakes the window unless it has been woken and has not looked yet.
    void Wake();

    HWND m_window;
    std::mutex m_mutex;
    std::map<std::size_t, SStationRow> m_rows;   // guarded by m_mutex
    SStationNews m_news;                         // guarded by m_mutex, but for its rows
    bool m_woken = false;                        // guarded by m_mutex
};
