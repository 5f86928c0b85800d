#include "shell/qt/port_settings_dlg.h"

#include <QAbstractItemView>
#include <QPushButton>
#include <QStandardItemModel>

#include "resources/resource_ids.h"
#include "services/open_failure_words.h"
#include "shell/qt/port_status_dlg.h"

namespace {

constexpr int kFixedPortCount = 9;
// The problem line's place under the buttons, and the dialog's margin below it (dialog units).
constexpr int kProblemGap = 4, kProblemMargin = 7;
// The stored name behind an entry; its text is what a person reads.
constexpr int kPortNameRole = Qt::UserRole;

QString PortNameOf(const QComboBox& list, int index)
{
    return list.itemData(index, kPortNameRole).toString();
}

// The whole name, and the device behind it where that says more.
QString WholeName(const SPortEntry& entry)
{
    QString text = QString::fromLocal8Bit(entry.name);
    if (!entry.device.empty() && entry.device != entry.name) {
        text += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(entry.device));
    }
    return text;
}

// From the entry after `start` (-1: from the first), wrapping round, the first that `matches`.
template <typename FMatches>
int FindEntry(const QComboBox& list, int start, FMatches matches)
{
    const int count = list.count();
    for (int step = 1; step <= count; ++step) {
        const int index = (start + step + count) % count;
        if (matches(PortNameOf(list, index))) {
            return index;
        }
    }
    return -1;
}

}   // namespace

CPortSettingsDlg::CPortSettingsDlg(QWidget* owner, std::shared_ptr<const CPortSignals> lines)
    : CTemplateDialog(kDialogPortSettings, owner),
      m_portList(qobject_cast<QComboBox*>(GetDlgItem(kControlPortList))),
      m_portProblem(new QLabel(this)),
      m_lines(lines ? std::move(lines) : std::make_shared<const CPortSignals>())
{
    // activated, not currentIndexChanged: only the user's choice touches a port.
    connect(m_portList, &QComboBox::activated, this, [this] { OnSelChangePort(); });
    connect(qobject_cast<QPushButton*>(GetDlgItem(kControlPortStatus)), &QPushButton::clicked, this,
            [this] { OnPortStatus(); });
    m_portProblem->setObjectName(QStringLiteral("portProblem"));
    m_portProblem->setTextFormat(Qt::PlainText);
    m_portProblem->setWordWrap(true);
    m_portProblem->hide();
}

void CPortSettingsDlg::AddEntry(const SPortEntry& entry)
{
    m_portList->addItem(QString::fromLocal8Bit(PortEntryLabel(entry)));
    const int index = m_portList->count() - 1;
    m_portList->setItemData(index, QString::fromLocal8Bit(entry.name), kPortNameRole);
    m_portList->setItemData(index, WholeName(entry), Qt::ToolTipRole);
    // Shown, so that a person sees where the console went, but no choice: every open refuses it.
    if (entry.refusal != EOpenFailureKind::kNone) {
        if (auto* model = qobject_cast<QStandardItemModel*>(m_portList->model())) {
            model->item(index)->setEnabled(false);
        }
    }
}

void CPortSettingsDlg::ShowPortProblem(const QString& text)
{
    m_portProblem->setText(text);
    m_portProblem->setVisible(!text.isEmpty());
    // The template's size, and below it the room the line needs: the dialog grows downwards.
    const SDialogTemplate& layout = *FindDialogTemplate(kDialogPortSettings);
    const QSize base = Units().Size(layout.width, layout.height);
    if (text.isEmpty()) {
        setFixedSize(base);
        return;
    }
    const int left = Units().X(kProblemMargin);
    const int width = base.width() - 2 * left;
    const int top = base.height() - Units().Y(kProblemMargin) + Units().Y(kProblemGap);
    m_portProblem->setGeometry(left, top, width, m_portProblem->heightForWidth(width));
    setFixedSize(base.width(), top + m_portProblem->height() + Units().Y(kProblemMargin));
}

void CPortSettingsDlg::OnInitDialog()
{
    // COM1 to COM9 always, as the machine knows them where it does; the other ports after.
    const std::vector<SPortEntry> ports = m_lines->Ports();
    const auto isFixed = [](const SPortEntry& entry) {
        for (int n = 1; n <= kFixedPortCount; ++n) {
            if (entry.name == "COM" + std::to_string(n)) {
                return true;
            }
        }
        return false;
    };
    for (int n = 1; n <= kFixedPortCount; ++n) {
        SPortEntry fixed{.name = "COM" + std::to_string(n)};
        for (const SPortEntry& entry : ports) {
            if (entry.name == fixed.name) {
                fixed = entry;
            }
        }
        AddEntry(fixed);
    }
    for (const SPortEntry& entry : ports) {
        if (!isFixed(entry)) {
            AddEntry(entry);
        }
    }
    m_portList->setCurrentIndex(SelectStoredName());
    // Adapter names are long: the opened list is as wide as they are, the box stays put and
    // shows the whole name as its tooltip.
    m_portList->view()->setMinimumWidth(m_portList->view()->sizeHintForColumn(0) +
                                        m_portList->view()->frameWidth() * 2);
    const auto showWholeName = [this] {
        m_portList->setToolTip(
            m_portList->itemData(m_portList->currentIndex(), Qt::ToolTipRole).toString());
    };
    showWholeName();
    connect(m_portList, &QComboBox::currentIndexChanged, this, showWholeName);
    GetDlgItem(kControlOk)->setFocus();
}

// The entry that is the stored name, else the first that begins with it. A name that is no
// entry at all (a path, an adapter unplugged just now) becomes one, at the end: the dialog
// always shows which port the next press uses.
int CPortSettingsDlg::SelectStoredName()
{
    const QString stored = QString::fromLocal8Bit(m_portName);
    if (stored.isEmpty()) {
        return -1;
    }
    int index = FindStringExact(*m_portList, -1, stored);
    if (index < 0) {
        index = FindString(*m_portList, 0, stored);
    }
    if (index < 0) {
        AddEntry(SPortEntry{.name = m_portName});
        index = m_portList->count() - 1;
    }
    return index;
}

int CPortSettingsDlg::FindString(const QComboBox& list, int start, const QString& text)
{
    return FindEntry(list, start, [&](const QString& entry) {
        return entry.startsWith(text, Qt::CaseInsensitive);
    });
}

int CPortSettingsDlg::FindStringExact(const QComboBox& list, int start, const QString& text)
{
    return FindEntry(list, start, [&](const QString& entry) {
        return entry.compare(text, Qt::CaseInsensitive) == 0;
    });
}

std::string CPortSettingsDlg::CurrentPortName() const
{
    return PortNameOf(*m_portList, m_portList->currentIndex()).toLocal8Bit().toStdString();
}

// An absent or busy port is left alone without a word, as the list has always done; one that
// every open refuses says so, since the entry looks like any other.
void CPortSettingsDlg::OnSelChangePort()
{
    SOpenFailure failure;
    const std::string name = CurrentPortName();
    const bool refused =
        !m_lines->ApplyFixedState(name, {}, &failure) && !RefusalWords(failure.kind).empty();
    ShowPortProblem(refused ? QString::fromLocal8Bit(DescribeOpenFailure(name, failure))
                            : QString());
}

// The configuration shows only for a port that opened; for one that did not, the reason.
void CPortSettingsDlg::OnPortStatus()
{
    const std::string name = CurrentPortName();
    if (name.empty()) {
        return;
    }
    const QString shown = m_portList->currentText();
    SOpenFailure failure;
    const bool held = m_lines->ApplyFixedState(
        name,
        [&](const SLineState& state) {
            CPortStatusDlg status(shown, state, this);
            status.exec();
        },
        &failure);
    ShowPortProblem(held ? QString() : QString::fromLocal8Bit(DescribeOpenFailure(name, failure)));
}

void CPortSettingsDlg::OnOK()
{
    // Without a selection the name the dialog started with stays: an adapter that is unplugged
    // just now must not lose its stored name.
    if (m_portList->currentIndex() >= 0) {
        m_portName = CurrentPortName();
    }
    accept();
}
