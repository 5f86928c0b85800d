#include "shell/qt/port_settings_dlg.h"

#include <QAbstractItemView>
#include <QPushButton>

#include "resources/resource_ids.h"
#include "shell/qt/port_status_dlg.h"

namespace {

constexpr int kFixedPortCount = 9;

// From the entry after `start` (-1: from the first), wrapping round, the first that `matches`.
template <typename FMatches>
int FindEntry(const QComboBox& list, int start, FMatches matches)
{
    const int count = list.count();
    for (int step = 1; step <= count; ++step) {
        const int index = (start + step + count) % count;
        if (matches(list.itemText(index))) {
            return index;
        }
    }
    return -1;
}

}  // namespace

CPortSettingsDlg::CPortSettingsDlg(QWidget* owner, std::shared_ptr<const CPortLines> lines)
    : CTemplateDialog(kDialogPortSettings, owner),
      m_portList(qobject_cast<QComboBox*>(GetDlgItem(kControlPortList))),
      m_lines(lines ? std::move(lines) : std::make_shared<const CPortLines>())
{
    // activated, not currentIndexChanged: only the user's choice touches a port.
    connect(m_portList, &QComboBox::activated, this, [this] { OnSelChangePort(); });
    connect(qobject_cast<QPushButton*>(GetDlgItem(kControlPortStatus)), &QPushButton::clicked,
            this, [this] { OnPortStatus(); });
}

void CPortSettingsDlg::OnInitDialog()
{
    for (int n = 1; n <= kFixedPortCount; ++n) {
        m_portList->addItem(QStringLiteral("COM%1").arg(n));
    }
    for (const std::string& device : m_lines->PresentDevices()) {
        const QString name = QString::fromLocal8Bit(device);
        m_portList->addItem(name);
        m_portList->setItemData(m_portList->count() - 1, name, Qt::ToolTipRole);
    }
    m_portList->setCurrentIndex(SelectStoredName());
    // Adapter names are long: the opened list is as wide as they are, the box stays put and
    // shows the whole name as its tooltip.
    m_portList->view()->setMinimumWidth(m_portList->view()->sizeHintForColumn(0)
                                        + m_portList->view()->frameWidth() * 2);
    m_portList->setToolTip(m_portList->currentText());
    connect(m_portList, &QComboBox::currentIndexChanged, this,
            [this] { m_portList->setToolTip(m_portList->currentText()); });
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
        m_portList->addItem(stored);
        index = m_portList->count() - 1;
        m_portList->setItemData(index, stored, Qt::ToolTipRole);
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
    return m_portList->currentText().toLocal8Bit().toStdString();
}

void CPortSettingsDlg::OnSelChangePort()
{
    m_lines->ApplyFixedState(CurrentPortName());
}

void CPortSettingsDlg::OnPortStatus()
{
    const QString name = m_portList->currentText();
    if (name.isEmpty()) {
        return;
    }
    m_lines->ApplyFixedState(CurrentPortName(), [&](const SLineState& state) {
        CPortStatusDlg status(name, state, this);
        status.exec();
    });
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
