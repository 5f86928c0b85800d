#include "shell/win32/station_poster.h"

namespace {

// Posts `payload` to `window`; a window that has gone takes nothing, and the payload goes.
template <typename T>
void PostOwned(HWND window, UINT message, std::unique_ptr<T> payload)
{
    if (PostMessageA(window, message, 0, reinterpret_cast<LPARAM>(payload.get()))) {
        payload.release();   // the window owns it now
    }
}

template <typename T>
std::unique_ptr<T> Take(LPARAM payload)
{
    return std::unique_ptr<T>(reinterpret_cast<T*>(payload));
}

}   // namespace

void CStationPoster::OnRowChanged(const SStationRow& row)
{
    PostOwned(m_window, kMessageStationRow, std::make_unique<SStationRow>(row));
}

void CStationPoster::OnMessage(const std::string& text)
{
    PostOwned(m_window, kMessageStationText, std::make_unique<std::string>(text));
}

void CStationPoster::OnSummary(const SStationSummary& summary)
{
    PostOwned(m_window, kMessageStationSummary, std::make_unique<SStationSummary>(summary));
}

void CStationPoster::OnFinished(const std::vector<SStationRow>&)
{
    PostMessageA(m_window, kMessageStationFinished, 0, 0);
}

std::unique_ptr<SStationRow> TakeStationRow(LPARAM payload)
{
    return Take<SStationRow>(payload);
}

std::unique_ptr<std::string> TakeStationText(LPARAM payload)
{
    return Take<std::string>(payload);
}

std::unique_ptr<SStationSummary> TakeStationSummary(LPARAM payload)
{
    return Take<SStationSummary>(payload);
}

void DropStationMessages(HWND window)
{
    MSG message;
    while (PeekMessageA(&message, window, kMessageStationRow, kMessageStationFinished, PM_REMOVE)) {
        switch (message.message) {
        case kMessageStationRow:
            TakeStationRow(message.lParam);
            break;
        case kMessageStationText:
            TakeStationText(message.lParam);
            break;
        case kMessageStationSummary:
            TakeStationSummary(message.lParam);
            break;
        default:
            break;
        }
    }
}
