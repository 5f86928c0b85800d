#pragma once
// The station window: a row for every programmer, each road in a korvel-update process of its
// own, run by the station on a thread of its own. Update all, Check all and Stop all above the
// rows, Watch to update each programmer plugged in, and the summary below them. While a road
// runs the window does not close: it says why, and Stop all stops them at their next exchange.

#include <QLabel>
#include <QWidget>
#include <map>
#include <memory>

#include "station/station.h"

class CQtStation;
class CStationRowView;
class QCheckBox;
class QPushButton;
class QVBoxLayout;

class CStationWindow final : public QWidget {
    Q_OBJECT

public:
    // Starts the station at once: the ports of `options` start; without any (and without
    // --all), the port list's ports are shown, ready for Update all.
    explicit CStationWindow(SStationOptions options, QWidget* parent = nullptr);
    ~CStationWindow() override;

    // The korvel-update that runs each road: beside this program, else in the build tree.
    static std::string RoadProgram();

    std::vector<CStationRowView*> Rows() const;
    CStationRowView* RowOfPort(const std::string& port) const;
    QPushButton* UpdateAllButton() const { return m_updateAll; }
    QPushButton* CheckAllButton() const { return m_checkAll; }
    QPushButton* StopAllButton() const { return m_stopAll; }
    QCheckBox* WatchBox() const { return m_watch; }
    QLabel* SummaryLabel() const { return m_summary; }
    QLabel* MessageLabel() const { return m_message; }
    QLabel* DemonstrationBanner() const { return m_demonstrationBanner; }
    // Whether any road runs (or asks, or stops).
    bool IsRunning() const;
    // Ends the station, once its roads have, and returns its exit status, as korvel-update's.
    int EndStation();

signals:
    void RowShown(const SStationRow& row);
    void Ended(int status);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowRow(const SStationRow& row);
    void ShowMessage(const QString& text);
    void ShowSummary();

    std::unique_ptr<CQtStation> m_station;
    QLabel* m_demonstrationBanner;
    QPushButton* m_updateAll;
    QPushButton* m_checkAll;
    QPushButton* m_stopAll;
    QCheckBox* m_watch;
    QVBoxLayout* m_rowsLayout;
    QLabel* m_noPorts;
    QLabel* m_message;
    QLabel* m_summary;
    std::map<std::size_t, CStationRowView*> m_rows;
};
