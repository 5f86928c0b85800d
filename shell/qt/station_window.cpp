/*
 * Builds the station window, starts the station and keeps one row view for each row id. Clicks go
 * straight to CStation as commands, and what the station reports comes back through CQtStation's
 * signals, where ShowRow makes or refreshes a view and recounts the summary. IsRunning, RowOfPort
 * and the summary read the states last shown in the views and do not ask the station, so news
 * still waiting in CQtStation does not count yet.
 */
#include "shell/qt/station_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "resources/resource_ids.h"
#include "services/station_words.h"
#include "services/window_texts.h"
#include "shell/qt/demonstration_banner.h"
#include "shell/qt/qt_station.h"
#include "shell/qt/station_row_view.h"
#include "shell/qt/template_dialog.h"

namespace {

QPushButton* NewCommand(const char* text, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setAccessibleName(button->text());
    button->setAutoDefault(false);
    return button;
}

QLabel* NewWords(QWidget* parent)
{
    auto* line = new QLabel(parent);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    // Hidden until there is a text to show, so an empty line takes no room in the layout.
    line->hide();
    return line;
}

}   // namespace

std::string CStationWindow::RoadProgram()
{
    // Installed, korvel-update is beside the window; in the build tree it is in cli/, the same
    // way up from the window's folder as from the window tests' folder.
    const QDir here(QCoreApplication::applicationDirPath());
    const QString beside = here.filePath(QStringLiteral("korvel-update"));
    if (QFileInfo(beside).isExecutable())
        return QDir::cleanPath(beside).toStdString();
    const QString built = here.filePath(QStringLiteral(KORVEL_ROAD_PROGRAM_IN_BUILD_TREE));
    if (QFileInfo(built).isExecutable())
        return QDir::cleanPath(built).toStdString();
    return beside.toStdString();   // the station says it cannot start it, on each row
}

CStationWindow::CStationWindow(SStationOptions options, QWidget* parent)
    : QWidget(parent), m_demonstrationBanner(NewDemonstrationBanner(this, Qt::AlignLeft)),
      m_updateAll(NewCommand(kStationUpdateAllText, this)),
      m_checkAll(NewCommand(kStationCheckAllText, this)),
      m_stopAll(NewCommand(kStationStopAllText, this)),
      m_watch(new QCheckBox(QString::fromLatin1(kStationWatchText), this)), m_rowsLayout(nullptr),
      m_noPorts(NewWords(this)), m_message(NewWords(this)), m_summary(NewWords(this))
{
    setWindowTitle(QString::fromLatin1(kStationTitle));
    setWindowIcon(CTemplateDialog::LoadIconResource(kIconMain));
    m_watch->setAccessibleName(m_watch->text());
    m_watch->setChecked(options.watch);
    m_summary->setAccessibleName(QStringLiteral("Summary"));
    m_noPorts->setText(QString::fromLatin1(kStationNoPortsText));

    auto* commands = new QHBoxLayout;
    commands->addWidget(m_updateAll);
    commands->addWidget(m_checkAll);
    commands->addWidget(m_stopAll);
    commands->addSpacing(12);
    commands->addWidget(m_watch);
    commands->addStretch(1);

    auto* rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->addWidget(m_noPorts);
    // This stretch must stay the last item: ShowRow inserts new rows just before it.
    m_rowsLayout->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(rows);
    scroll->setFocusPolicy(Qt::NoFocus);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_demonstrationBanner);
    layout->addLayout(commands);
    layout->addWidget(scroll, 1);
    layout->addWidget(m_message);
    layout->addWidget(m_summary);
    resize(720, 480);

    // Read before std::move gives `options` away, after which its ports can no longer be relied
    // on. `--station` alone makes this true; `--station --all` or a named port makes it false.
    const bool listFirst = options.ports.empty() && !options.allPorts;
    m_station = std::make_unique<CQtStation>(std::move(options));
    connect(m_station.get(), &CQtStation::RowChanged, this, &CStationWindow::ShowRow);
    connect(m_station.get(), &CQtStation::Message, this, &CStationWindow::ShowMessage);
    connect(m_station.get(), &CQtStation::SummaryChanged, this,
            [this](const SStationSummary& summary) {
                m_summary->setText(QString::fromLocal8Bit(summary.Text()));
                m_summary->show();
            });
    connect(m_station.get(), &CQtStation::Ended, this, &CStationWindow::Ended);
    // The handlers below capture this reference. It stays valid while clicks can arrive, because
    // m_station keeps the same CStation until the window's destructor resets it.
    CStation& station = m_station->Station();
    connect(m_updateAll, &QPushButton::clicked, this, [&station] { station.UpdateAll(); });
    connect(m_checkAll, &QPushButton::clicked, this, [&station] { station.CheckAll(); });
    connect(m_stopAll, &QPushButton::clicked, this,
            [&station] { station.StopAll(kStationStopAllText); });
    // Connected after the box was ticked from options.watch, so that first setting sends no
    // SetWatch; the station has the same value from its options.
    connect(m_watch, &QCheckBox::toggled, this, [&station](bool on) { station.SetWatch(on); });
    // The station's thread does not exist yet at this point. Rows reported now are queued and
    // reach ShowRow only when the event loop runs, after the constructor.
    if (listFirst)
        station.ListPorts();
    m_noPorts->setVisible(listFirst);
    m_station->Start();
}

// The station stops its roads and waits for them before the window's widgets go.
CStationWindow::~CStationWindow()
{
    m_station.reset();
}

void CStationWindow::ShowRow(const SStationRow& row)
{
    // For an id not seen before, the map makes a null entry, and the reference lets the new view
    // be stored straight into it.
    CStationRowView*& view = m_rows[row.id];
    if (view == nullptr) {
        view = new CStationRowView(this);
        // Before the stretch: rows stand in the order they came, and Tab follows them.
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, view);
        CStation& station = m_station->Station();
        connect(view, &CStationRowView::UpdateClicked, this,
                [&station](std::size_t id) { station.Update(id); });
        connect(view, &CStationRowView::CheckClicked, this,
                [&station](std::size_t id) { station.Check(id); });
        connect(view, &CStationRowView::StopClicked, this,
                [&station](std::size_t id) { station.Stop(id); });
        connect(view, &CStationRowView::Answered, this,
                [&station](std::size_t id, bool yes) { station.Answer(id, yes); });
        m_noPorts->hide();
    }
    // Comes before the summary and IsRunning, since both read the row's state from the view.
    view->Show(row);
    ShowSummary();
    // The refusal to close is taken down once no row is running; comparing the text leaves a
    // different message standing.
    if (!IsRunning() && m_message->text() == QString::fromLatin1(kStationCloseRefusedText))
        m_message->hide();
    emit RowShown(row);
}

// The station sums its rows up as it ends; while it runs the window counts the rows it shows,
// in the station's words.
void CStationWindow::ShowSummary()
{
    SStationSummary summary;
    // While the rows are all merely listed there is no summary. As soon as one is past that state,
    // every row is passed to Count, the listed ones included.
    bool any = false;
    for (const auto& [id, view] : m_rows) {
        any = any || view->Row().state != ERowState::kListed;
        summary.Count(view->Row());
    }
    m_summary->setText(any ? QString::fromLocal8Bit(summary.Text()) : QString());
    m_summary->setVisible(any);
}

void CStationWindow::ShowMessage(const QString& text)
{
    // The window shows the demonstration line of its own, above the commands.
    if (text == QString::fromLatin1(DemonstrationNotice()))
        return;
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

std::vector<CStationRowView*> CStationWindow::Rows() const
{
    std::vector<CStationRowView*> rows;
    for (const auto& [id, view] : m_rows)
        rows.push_back(view);
    return rows;
}

// Compares the row's port, not the label it displays; null when no row has that port.
CStationRowView* CStationWindow::RowOfPort(const std::string& port) const
{
    for (const auto& [id, view] : m_rows)
        if (view->Row().port == port)
            return view;
    return nullptr;
}

// Whatever is neither listed nor ended counts as running, so a row that is asking or stopping also
// keeps the window open.
bool CStationWindow::IsRunning() const
{
    for (const auto& [id, view] : m_rows) {
        const ERowState state = view->Row().state;
        if (state != ERowState::kListed && state != ERowState::kEnded)
            return true;
    }
    return false;
}

// Blocks until the station's thread is joined. A second call finds no thread to join and returns
// the same status at once.
int CStationWindow::EndStation()
{
    return m_station->Finish();
}

void CStationWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open, and the message tells the user why.
    if (IsRunning()) {
        event->ignore();
        m_message->setText(QString::fromLatin1(kStationCloseRefusedText));
        m_message->show();
        return;
    }
    QWidget::closeEvent(event);
}

void CStationWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Goes through close(), so that closeEvent can refuse Escape as it does the close button.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
