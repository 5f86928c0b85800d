#include "shell/win32/station_poster.h"

#include <utility>

void CStationPoster::Wake()
{
    if (!m_woken) {
        m_woken = PostMessageA(m_window, kMessageStationNews, 0, 0) != FALSE;
    }
}

void CStationPoster::OnRowChanged(const SStationRow& row)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_rows[row.id] = row;
    Wake();
}

void CStationPoster::OnMessage(const std::string& text)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_news.messages.push_back(text);
    Wake();
}

void CStationPoster::OnSummary(const SStationSummary& summary)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_news.summary = summary;
    Wake();
}

void CStationPoster::OnFinished(const std::vector<SStationRow>&)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_news.finished = true;
    Wake();
}

SStationNews CStationPoster::TakeNews()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_woken = false;
    SStationNews news = std::exchange(m_news, SStationNews{});
    for (auto& [id, row] : m_rows) {
        news.rows.push_back(std::move(row));
    }
    m_rows.clear();
    return news;
}
