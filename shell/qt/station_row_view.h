#pragma once
// One programmer's row in the station window: the port as a person knows it, the road, one bar
// for the whole road with its phase and time left, the status text, the socket road's question
// with Yes and No, a refusal or another opener, and at the end the result with its lettered box.
// Update, Check and Stop act on this row alone.

#include <QFrame>
#include <cstddef>

#include "station/station.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

class CStationRowView final : public QFrame {
    Q_OBJECT

public:
    explicit CStationRowView(QWidget* parent);

    // Shows `row` as it stands now.
    void Show(const SStationRow& row);
    const SStationRow& Row() const { return m_row; }

    QPushButton* UpdateButton() const { return m_update; }
    QPushButton* CheckButton() const { return m_check; }
    QPushButton* StopButton() const { return m_stop; }
    QPushButton* YesButton() const { return m_yes; }
    QPushButton* NoButton() const { return m_no; }
    QLabel* ResultLabel() const { return m_result; }
    QLabel* QuestionLabel() const { return m_question; }
    QLabel* NoteLabel() const { return m_note; }
    QProgressBar* Progress() const { return m_progress; }

signals:
    void UpdateClicked(std::size_t rowId);
    void CheckClicked(std::size_t rowId);
    void StopClicked(std::size_t rowId);
    void Answered(std::size_t rowId, bool yes);

private:
    // Shows `label` with `text`, or hides it when the text is empty.
    static void ShowLabel(QLabel* label, const std::string& text);

    SStationRow m_row;
    QLabel* m_port;
    QLabel* m_road;
    QProgressBar* m_progress;
    QLabel* m_status;
    QWidget* m_asking;
    QLabel* m_question;
    QPushButton* m_yes;
    QPushButton* m_no;
    QLabel* m_note;
    QLabel* m_result;
    QLabel* m_detail;
    QPushButton* m_update;
    QPushButton* m_check;
    QPushButton* m_stop;
};
