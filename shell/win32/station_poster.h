#pragma once
// The station's view for a window: every call comes on the station's own thread and is posted
// to the window with a payload of its own, so the station never waits on the window and the
// window never reaches into the station's state. The window takes each payload back with
// TakeStationRow and the others, and owns it from then on.

#include <memory>
#include <string>
#include <vector>

#include "shell/win32/windows_api.h"
#include "station/station.h"

// The messages the poster posts; lParam is the payload.
inline constexpr UINT kMessageStationRow = WM_APP + 20;        // SStationRow
inline constexpr UINT kMessageStationText = WM_APP + 21;       // std::string
inline constexpr UINT kMessageStationSummary = WM_APP + 22;    // SStationSummary
inline constexpr UINT kMessageStationFinished = WM_APP + 23;   // none; the station's Run ends

class CStationPoster final : public IStationView {
public:
    explicit CStationPoster(HWND window) : m_window(window) {}

    void OnRowChanged(const SStationRow& row) override;
    void OnMessage(const std::string& text) override;
    void OnSummary(const SStationSummary& summary) override;
    void OnFinished(const std::vector<SStationRow>& rows) override;

private:
    HWND m_window;
};

std::unique_ptr<SStationRow> TakeStationRow(LPARAM payload);
std::unique_ptr<std::string> TakeStationText(LPARAM payload);
std::unique_ptr<SStationSummary> TakeStationSummary(LPARAM payload);

// Frees the payloads of every station message still waiting for `window`: once the station's
// thread has ended nothing posts any more, and a window that is destroyed with messages in its
// queue would lose them unfreed.
void DropStationMessages(HWND window);
