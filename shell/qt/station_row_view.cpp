/*
 * Lays out one station row and redraws it from each SStationRow it is given. Show keeps a copy of
 * the row, and the button handlers read the id from that copy at the moment of the click. The
 * row's state decides which lines are visible and which buttons can be pressed. A click changes
 * nothing here: it only emits a signal, and the row looks different once Show is called with a new
 * state.
 */
#include "shell/qt/station_row_view.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "services/road_progress.h"
#include "services/station_words.h"

namespace {

QLabel* NewLabel(QWidget* parent)
{
    auto* line = new QLabel(parent);
    // Left to itself, QLabel guesses the format and would render a text that looks like HTML as
    // markup.
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return line;
}

QPushButton* NewButton(const char* text, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoDefault(false);
    return button;
}

}   // namespace

// Members are built in the header's order, so m_asking must stay declared before the question and
// its two buttons, which take it as their parent.
CStationRowView::CStationRowView(QWidget* parent)
    : QFrame(parent), m_port(NewLabel(this)), m_road(new QLabel(this)),
      m_progress(new QProgressBar(this)), m_status(NewLabel(this)), m_asking(new QWidget(this)),
      m_question(NewLabel(m_asking)), m_yes(NewButton(kStationYesText, m_asking)),
      m_no(NewButton(kStationNoText, m_asking)), m_note(NewLabel(this)), m_result(NewLabel(this)),
      m_detail(NewLabel(this)), m_update(NewButton(kStationUpdateText, this)),
      m_check(NewButton(kStationCheckText, this)), m_stop(NewButton(kStationStopText, this))
{
    setFrameShape(QFrame::StyledPanel);
    QFont bold = m_port->font();
    bold.setBold(true);
    m_port->setFont(bold);
    m_result->setFont(bold);
    m_progress->setRange(0, kWholeRoadPermille);
    m_progress->setTextVisible(true);
    m_progress->setAlignment(Qt::AlignCenter);

    auto* asking = new QHBoxLayout(m_asking);
    asking->setContentsMargins(0, 0, 0, 0);
    asking->addWidget(m_question, 1);
    asking->addWidget(m_yes);
    asking->addWidget(m_no);

    // The port and the row's buttons on the first line, the road's lines below across the row.
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_port, 0, 0);
    grid->addWidget(m_road, 0, 1);
    grid->addWidget(m_update, 0, 2);
    grid->addWidget(m_check, 0, 3);
    grid->addWidget(m_stop, 0, 4);
    int line = 1;
    for (QWidget* below : {static_cast<QWidget*>(m_progress), static_cast<QWidget*>(m_status),
                           m_asking, static_cast<QWidget*>(m_note), static_cast<QWidget*>(m_result),
                           static_cast<QWidget*>(m_detail)})
        grid->addWidget(below, line++, 0, 1, 5);
    grid->setColumnStretch(0, 1);

    connect(m_update, &QPushButton::clicked, this, [this] { emit UpdateClicked(m_row.id); });
    connect(m_check, &QPushButton::clicked, this, [this] { emit CheckClicked(m_row.id); });
    connect(m_stop, &QPushButton::clicked, this, [this] { emit StopClicked(m_row.id); });
    connect(m_yes, &QPushButton::clicked, this, [this] { emit Answered(m_row.id, true); });
    connect(m_no, &QPushButton::clicked, this, [this] { emit Answered(m_row.id, false); });
}

void CStationRowView::ShowLabel(QLabel* label, const std::string& text)
{
    label->setText(QString::fromLocal8Bit(text));
    label->setVisible(!text.empty());
}

void CStationRowView::Show(const SStationRow& row)
{
    // Compared with the old copy, so this must come before m_row is overwritten. The empty-text
    // test covers the first Show: a row without a label equals the default m_row there and would
    // otherwise get no port text and no accessible names.
    const bool labelChanged = row.label != m_row.label || m_port->text().isEmpty();
    m_row = row;
    const std::string label = row.label.empty() ? row.port : row.label;
    if (labelChanged) {
        m_port->setText(QString::fromLocal8Bit(label));
        m_port->setToolTip(QString::fromLocal8Bit(row.port));
        // Joins the action with the row's label, so that a screen reader can tell one row's Stop
        // from another's.
        const auto name = [&label](const char* action) {
            return QString::fromLocal8Bit(StationControlName(action, label));
        };
        m_update->setAccessibleName(name(kStationUpdateText));
        m_check->setAccessibleName(name(kStationCheckText));
        m_stop->setAccessibleName(name(kStationStopText));
        m_yes->setAccessibleName(name(kStationYesText));
        m_no->setAccessibleName(name(kStationNoText));
        m_progress->setAccessibleName(name("Progress of"));
        setAccessibleName(QString::fromLocal8Bit(label));
    }
    m_road->setText(QString::fromLatin1(StationRoadText(row.road, row.check)));

    const bool ended = row.state == ERowState::kEnded;
    const bool listed = row.state == ERowState::kListed;
    const bool running = !ended && !listed;
    // Asking and stopping rows count as running here. A negative percent hides the bar and leaves
    // its value and format as they were.
    m_progress->setVisible(running && row.percent >= 0);
    if (row.percent >= 0) {
        // The bar's range is in permille: 45 percent is set as 450.
        m_progress->setValue(row.percent * kPermillePerPercent);
        m_progress->setFormat(
            QString::fromLatin1(StationProgressText(row.phase, row.percent, row.left).c_str()));
    }
    // A listed or stopping row shows fixed words in place of row.status; an ended row shows no
    // status, since the result line takes over.
    std::string status = row.status;
    if (listed)
        status = kStationListedText;
    else if (row.state == ERowState::kStopping)
        status = kStationStoppingText;
    ShowLabel(m_status, ended ? "" : status);

    const bool asking = row.state == ERowState::kAsking;
    m_question->setText(QString::fromLatin1(row.question.c_str()));
    m_asking->setVisible(asking);
    ShowLabel(m_note, row.note);
    // A check's result is what a press would do, or that the programmer did not answer.
    const std::string result = !row.check || row.result == ERoadResult::kStopped
                                   ? RoadResultName(row.result)
                               : row.result == ERoadResult::kCompleted ? "checked"
                                                                       : "no answer";
    // A completed check reads "checked", a stopped one keeps its RoadResultName, and a check that
    // ended otherwise reads "no answer". The elapsed time follows in brackets. Until the row has
    // ended the text is empty, which hides the line.
    ShowLabel(m_result, ended ? StationResultText(result, row.resultText, row.letteredBox) + " [" +
                                    StationElapsedText(row.elapsed) + "]"
                              : "");
    ShowLabel(m_detail, ended ? row.detail : "");

    // While a row is stopping all three buttons are off, so a second Stop cannot be sent from it;
    // Update and Check return once it has ended.
    m_update->setEnabled(listed || ended);
    m_check->setEnabled(listed || ended);
    m_stop->setEnabled(row.state == ERowState::kRunning || asking);
}
