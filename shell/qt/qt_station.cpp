#include "shell/qt/qt_station.h"

CQtStation::CQtStation(SStationOptions options)
    : m_station(std::make_unique<CStation>(std::move(options), static_cast<IStationView*>(this)))
{
    connect(this, &CQtStation::NewsWaiting, this, &CQtStation::ShowNews, Qt::QueuedConnection);
    m_showTimer.setSingleShot(true);
    connect(&m_showTimer, &QTimer::timeout, this, &CQtStation::ShowNews);
}

CQtStation::~CQtStation()
{
    if (m_thread.joinable()) {
        m_station->StopAll("the window's close");
        m_station->Finish();
        m_thread.join();
    }
    m_station.reset();   // waits for any road still running; none outlives it
}

int CQtStation::Finish()
{
    if (m_thread.joinable()) {
        m_station->Finish();
        m_thread.join();
    }
    return m_exitStatus;
}

void CQtStation::Start()
{
    m_thread = std::thread([this] {
        SNews ended;
        ended.kind = SNews::EKind::kEnded;
        ended.status = m_exitStatus = m_station->Run();
        Post(std::move(ended));
    });
}

void CQtStation::OnRowChanged(const SStationRow& row)
{
    SNews news;
    news.row = row;
    Post(std::move(news));
}

void CQtStation::OnMessage(const std::string& text)
{
    SNews news;
    news.kind = SNews::EKind::kMessage;
    news.text = text;
    Post(std::move(news));
}

void CQtStation::OnSummary(const SStationSummary& summary)
{
    SNews news;
    news.kind = SNews::EKind::kSummary;
    news.summary = summary;
    Post(std::move(news));
}

void CQtStation::OnFinished(const std::vector<SStationRow>& rows)
{
    for (const SStationRow& row : rows)
        OnRowChanged(row);
}

// Sixteen roads report a block each every few milliseconds: a row's news not yet shown is
// replaced by its newer state, and the window is woken once for whatever has gathered.
void CQtStation::Post(SNews news)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        wake = m_news.empty();
        if (news.kind == SNews::EKind::kRow) {
            const auto waiting = m_rowNews.find(news.row.id);
            if (waiting != m_rowNews.end()) {
                m_news[waiting->second] = std::move(news);
                return;
            }
            m_rowNews[news.row.id] = m_news.size();
        }
        m_news.push_back(std::move(news));
    }
    if (wake)
        emit NewsWaiting();
}

void CQtStation::ShowNews()
{
    // News within a tenth of a second of the last showing waits for the rest of it, gathered:
    // nothing wakes the window meanwhile (the news waits untaken), and a row's newer state
    // replaces its older one.
    constexpr auto kShowEvery = std::chrono::milliseconds(100);
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastShown < kShowEvery) {
        if (!m_showTimer.isActive())
            m_showTimer.start(std::chrono::duration_cast<std::chrono::milliseconds>(
                kShowEvery - (now - m_lastShown)));
        return;
    }
    m_lastShown = now;
    std::vector<SNews> news;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        news.swap(m_news);
        m_rowNews.clear();
    }
    for (const SNews& item : news) {
        switch (item.kind) {
        case SNews::EKind::kRow:
            emit RowChanged(item.row);
            break;
        case SNews::EKind::kMessage:
            emit Message(QString::fromLocal8Bit(item.text));
            break;
        case SNews::EKind::kSummary:
            emit SummaryChanged(item.summary);
            break;
        case SNews::EKind::kEnded:
            emit Ended(item.status);
            break;
        }
    }
}
