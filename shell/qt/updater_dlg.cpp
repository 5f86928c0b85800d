#include "shell/qt/updater_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>

#include "image/firmware_image.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"
#include "services/program_version.h"
#include "services/window_settings.h"
#include "services/window_texts.h"
#include "settings/settings_file.h"
#include "shell/qt/about_dlg.h"
#include "shell/qt/app_message_box.h"
#include "shell/qt/demonstration_banner.h"
#include "shell/qt/port_settings_dlg.h"
#include "shell/qt/press_progress.h"
#include "shell/qt/press_worker.h"

namespace {

// Two lines fit above the progress bar; the longest status texts need no more.
constexpr int kStatusLineMostTextLines = 2;

// The bar sits in the lower half of the Status group, where the picture is while idle.
constexpr int kProgressX = 13, kProgressY = 57, kProgressWidth = 170, kProgressHeight = 11;
// Room between the detail line and what is above it, and below it to the group's frame; from
// the group to the button and from the button to the window's edge, as the template has them.
constexpr int kDetailGap = 3, kDetailBottomMargin = 5, kButtonGap = 5, kWindowMargin = 7;

constexpr char kHelpText[] =
    "Connect the KORVEL programmer to a serial port and switch it on.\n\n"
    "COM Settings chooses the port: COM1 to COM9 are the machine's own serial ports (/dev/ttyS0 to "
    "/dev/ttyS8); USB adapters follow under their own names.\n\n"
    "U P D A T E brings the programmer to the firmware this program carries. Follow the messages; "
    "do not unplug the programmer while the update runs.\n\n"
    "OK keeps the chosen port in %1 and closes the window; Quit closes it without keeping the "
    "port.";

bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
        return true;
    default:
        return false;
    }
}

}   // namespace

CUpdaterDlg::CUpdaterDlg(QWidget* owner, std::shared_ptr<const CPortSignals> lines)
    : CTemplateDialog(kDialogUpdater, owner),
      m_statusLine(qobject_cast<QLabel*>(GetDlgItem(kControlStatusLine))), m_statusPicture(nullptr),
      m_statusDetail(new QLabel(this)),
      m_demonstrationBanner(NewDemonstrationBanner(this, Qt::AlignHCenter)), m_statusGroup(nullptr),
      m_icon(LoadIconResource(kIconMain)), m_progress(new CPressProgress(this)),
      m_help(new QShortcut(QKeySequence::HelpContents, this)), m_lines(std::move(lines))
{
    for (const SControl& control : Controls()) {
        if (control.id == kControlNone && qobject_cast<QLabel*>(control.widget) != nullptr) {
            m_statusPicture = qobject_cast<QLabel*>(control.widget);
        }
        if (auto* group = qobject_cast<QGroupBox*>(control.widget)) {
            m_statusGroup = group;
        }
    }
    m_statusLineArea = m_statusLine->geometry();
    m_statusGroupArea = m_statusGroup->geometry();
    m_progress->setGeometry(Units().Rect(kProgressX, kProgressY, kProgressWidth, kProgressHeight));
    connect(m_progress, &CPressProgress::Shown, this, [this] { LayOutStatusGroup(); });

    m_statusDetail->setTextFormat(Qt::PlainText);
    m_statusDetail->setWordWrap(true);
    m_statusDetail->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_statusDetail->hide();

    auto* update = qobject_cast<QPushButton*>(GetDlgItem(kControlUpdate));
    // Spaced letters are read one by one; the button's name is the word.
    update->setAccessibleName(QString::fromLatin1(kUpdateAccessibleName));
    connect(update, &QPushButton::clicked, this, [this] { OnUpdate(); });
    connect(qobject_cast<QPushButton*>(GetDlgItem(kControlComSettings)), &QPushButton::clicked,
            this, [this] { OnComSettings(); });
    connect(m_help, &QShortcut::activated, this, [this] { OnHelp(); });
}

CUpdaterDlg::~CUpdaterDlg()
{
    // The window cannot close during a press, but it can be destroyed in one (the program
    // quits, a test ends): the press is abandoned and its thread joined, which waits on nothing
    // of the window. Its box goes next, while the window is still whole.
    m_press.reset();
    delete m_pressBox;
    qApp->removeEventFilter(this);
}

void CUpdaterDlg::OnInitDialog()
{
    // The About entry lives in the context menu (contextMenuEvent): desktops on Linux do not
    // let a program add to the window menu.
    setWindowIcon(m_icon);
    LoadSettings();
    UsableImage();   // descrambled once per process, however many windows it builds
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    LayOutStatusGroup();   // the demonstration line from the first paint
    GetDlgItem(kControlOk)->setFocus();
}

bool CUpdaterDlg::LoadSettings()
{
    const SSettingsLoad load = LoadWindowSettings(LoadResourceString(kStringSettingsFile));
    m_settingsRead = load.read;
    if (load.box) {
        ShowMessageBox(this, QString::fromLocal8Bit(load.box->text), load.box->style,
                       QString::fromLocal8Bit(load.box->title));
    }
    m_portName = load.portName;
    return m_settingsRead.found;
}

namespace {

// The settings file as the window reads and writes it: in the working directory, which
// --user-settings has made the per-user folder.
QString SettingsFilePath()
{
    return QDir::current().absoluteFilePath(
        QString::fromLocal8Bit(LoadResourceString(kStringSettingsFile)));
}

}   // namespace

bool CUpdaterDlg::SaveSettings()
{
    const SSettingsSave save =
        SaveWindowSettings(m_settingsRead, m_portChosen, LoadResourceString(kStringSettingsFile),
                           SettingsFilePath().toLocal8Bit().toStdString(), m_portName);
    if (save.box) {
        ShowMessageBox(this, QString::fromLocal8Bit(save.box->text), save.box->style,
                       QString::fromLocal8Bit(save.box->title));
    }
    return save.written;
}

void CUpdaterDlg::OnSysCommand(unsigned command)
{
    if ((command & kCommandMask) == kCommandAbout) {
        CAboutDlg about(this);
        about.exec();
    }
}

void CUpdaterDlg::contextMenuEvent(QContextMenuEvent* event)
{
    const QString entry = QString::fromLatin1(LoadResourceString(kStringAboutEntry));
    if (entry.isEmpty()) {
        return;
    }
    QMenu menu(this);
    menu.addAction(entry, this, [this] { OnSysCommand(kCommandAbout); });
    menu.exec(event->globalPos());
}

void CUpdaterDlg::OnHelp()
{
    ShowMessageBox(this, QString::fromLatin1(kHelpText).arg(SettingsFilePath()),
                   kBoxOk | kBoxIconAsterisk);
}

void CUpdaterDlg::OnComSettings()
{
    CPortSettingsDlg settings(this, m_lines);
    settings.m_portName = m_portName;
    if (settings.DoModal() == kControlOk) {
        m_portName = settings.GetPortName();
        m_portChosen = true;
    }
}

void CUpdaterDlg::OnUpdate()
{
    if (m_press != nullptr) {
        return;
    }
    // The window stays alive for the press: it paints and shows the procedure's texts and
    // boxes, but takes no input and cannot close until the press ends. The buttons keep their
    // look (the update button is never greyed); the busy cursor says why clicks do nothing.
    qApp->installEventFilter(this);
    setCursor(Qt::BusyCursor);
    m_help->setEnabled(false);
    m_record.Start();
    m_progress->Start();
    m_demonstrationBanner->hide();
    ShowStatusDetail(QString());

    // Queued, so the window shows them in the order the press raised them, and the press's
    // end destroys the worker outside its own signal.
    m_press = std::make_unique<CQtPressWorker>();
    connect(m_press.get(), &CQtPressWorker::StatusText, this, &CUpdaterDlg::ShowStatusText,
            Qt::QueuedConnection);
    connect(m_press.get(), &CQtPressWorker::BoxRequested, this, &CUpdaterDlg::OpenPressBox,
            Qt::QueuedConnection);
    connect(m_press.get(), &CQtPressWorker::Progress, m_progress, &CPressProgress::Report,
            Qt::QueuedConnection);
    connect(m_press.get(), &CQtPressWorker::OtherOpeners, this, &CUpdaterDlg::ShowStatusDetail,
            Qt::QueuedConnection);
    connect(m_press.get(), &CQtPressWorker::Finished, this, &CUpdaterDlg::EndPress,
            Qt::QueuedConnection);
    m_press->Start(m_portName);
}

void CUpdaterDlg::OpenPressBox(const QString& text, unsigned style)
{
    m_pressBox = OpenMessageBox(this, text, style, [this, text, style](int answer) {
        m_record.NoteBox(text.toLatin1().toStdString(), style, answer);
        if (m_press != nullptr) {
            m_press->Answer(answer);
        }
    });
}

void CUpdaterDlg::EndPress(const SPressOutcome& outcome)
{
    m_press.reset();
    m_progress->Finish(outcome.upgraded);
    m_demonstrationBanner->setVisible(!m_demonstrationBanner->text().isEmpty());
    ShowStatusDetail(QString::fromLocal8Bit(m_record.Detail(m_portName, outcome)));
    qApp->removeEventFilter(this);
    unsetCursor();
    m_help->setEnabled(true);
    emit PressFinished(outcome);
}

void CUpdaterDlg::ShowStatusText(const QString& text)
{
    m_statusLine->setText(text);
    m_record.NoteStatus(text.toLatin1().toStdString());
    LayOutStatusGroup();
    emit StatusTextShown(text);
}

void CUpdaterDlg::ShowStatusDetail(const QString& text)
{
    m_statusDetail->setText(text);
    m_statusDetail->setToolTip(text);
    m_statusDetail->setVisible(!text.isEmpty());
    LayOutStatusGroup();
}

// A status text wider than the line wraps below it, as far as two lines; the picture gives way
// to it, to the bar and to the detail line. The detail line takes what room it needs: the group
// grows, and the demonstration line, the button and the window's edge move down with it.
void CUpdaterDlg::LayOutStatusGroup()
{
    const QRect line = m_statusLineArea;
    const int oneTextLine = line.height();
    const bool wide =
        m_statusLine->fontMetrics().horizontalAdvance(m_statusLine->text()) > line.width();
    m_statusLine->setWordWrap(wide);
    const int height = wide ? std::min(m_statusLine->heightForWidth(line.width()),
                                       oneTextLine * kStatusLineMostTextLines)
                            : oneTextLine;
    m_statusLine->setGeometry(line.x(), line.y(), line.width(), std::max(height, oneTextLine));

    const bool detailed = !m_statusDetail->isHidden();
    if (m_statusPicture != nullptr) {
        m_statusPicture->setVisible(!wide && !detailed && m_progress->isHidden());
    }
    QRect group = m_statusGroupArea;
    if (detailed) {
        const int above = m_progress->isHidden() ? m_statusLine->geometry().bottom()
                                                 : m_progress->geometry().bottom();
        const QRect detail(line.x(), above + 1 + Units().Y(kDetailGap), line.width(),
                           m_statusDetail->heightForWidth(line.width()));
        m_statusDetail->setGeometry(detail);
        group.setBottom(std::max(group.bottom(), detail.bottom() + Units().Y(kDetailBottomMargin)));
    }
    m_statusGroup->setGeometry(group);
    int aboveButton = group.bottom();
    if (!m_demonstrationBanner->isHidden()) {
        const QRect demonstration(group.x(), aboveButton + 1 + Units().Y(kButtonGap), group.width(),
                                  m_demonstrationBanner->heightForWidth(group.width()));
        m_demonstrationBanner->setGeometry(demonstration);
        aboveButton = demonstration.bottom();
    }
    QWidget* update = GetDlgItem(kControlUpdate);
    update->move(update->x(), aboveButton + 1 + Units().Y(kButtonGap));
    setFixedSize(width(), update->geometry().bottom() + 1 + Units().Y(kWindowMargin));
}

void CUpdaterDlg::OnOK()
{
    if (IsPressRunning()) {
        RefuseClose();
        return;
    }
    SaveSettings();
    accept();
}

void CUpdaterDlg::OnCancel()
{
    if (IsPressRunning()) {
        RefuseClose();
        return;
    }
    CTemplateDialog::OnCancel();
}

void CUpdaterDlg::closeEvent(QCloseEvent* event)
{
    if (IsPressRunning()) {
        event->ignore();
        RefuseClose();
        return;
    }
    CTemplateDialog::closeEvent(event);
}

void CUpdaterDlg::RefuseClose()
{
    ShowStatusDetail(QString::fromLatin1(kCloseRefusedText));
}

// Escape, Enter on the default button, a click on OK or Quit: what would close an idle window.
bool CUpdaterDlg::ClosesTheWindow(QObject* watched, QEvent* event) const
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    return event->type() == QEvent::MouseButtonRelease &&
           (watched == GetDlgItem(kControlOk) || watched == GetDlgItem(kControlCancel));
}

bool CUpdaterDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Only while a press runs: input meant for this window is dropped; its boxes are windows
    // of their own and take theirs.
    if (IsPressRunning() && IsInput(event->type())) {
        QWidget* target = qobject_cast<QWidget*>(watched);
        if (target == nullptr) {
            if (auto* shortcut = qobject_cast<QShortcut*>(watched)) {
                target = qobject_cast<QWidget*>(shortcut->parent());
            }
        }
        if (target != nullptr && target->window() == this) {
            if (ClosesTheWindow(watched, event)) {
                RefuseClose();
            }
            return true;
        }
    }
    return CTemplateDialog::eventFilter(watched, event);
}
