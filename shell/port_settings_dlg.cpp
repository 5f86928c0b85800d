/*
 * Lets the user pick a serial port by name and look at its line state. OnInitDialog fills the list
 * and selects an entry from m_portName; choosing an entry or pressing the status button passes the
 * selected name to m_lines, and OnOK writes the selection back to m_portName. An entry's text is
 * the port name itself, so changing a label changes what is applied and stored.
 */
#include "shell/port_settings_dlg.h"

#include <QAbstractItemView>
#include <QPushButton>

#include "resources/resource_ids.h"
#include "shell/port_status_dlg.h"

namespace {

constexpr int kFixedPortCount = 9;

}  // namespace

// A null `lines` is replaced by a default CPortLines, so m_lines is used without a check.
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
    // Adapter names are long: the opened list is as wide as they are, the box stays put.
    m_portList->view()->setMinimumWidth(m_portList->view()->sizeHintForColumn(0)
                                        + m_portList->view()->frameWidth() * 2);

    const QString stored = QString::fromLocal8Bit(m_portName);
    // No stored name, or none that matches, leaves the box without a selection (-1).
    m_portList->setCurrentIndex(stored.isEmpty() ? -1 : FindString(*m_portList, 0, stored));
    m_portList->setToolTip(m_portList->currentText());
    GetDlgItem(kControlOk)->setFocus();
}

// Tries the entries after `start` first and wraps, so `start` itself comes last: with 9 entries
// and start 0 the order is 1 to 8, then 0. An empty list never reaches the modulo, which would
// divide by zero.
int CPortSettingsDlg::FindString(const QComboBox& list, int start, const QString& text)
{
    const int count = list.count();
    for (int step = 1; step <= count; ++step) {
        const int index = (start + step) % count;
        if (list.itemText(index).startsWith(text, Qt::CaseInsensitive)) {
            return index;
        }
    }
    return -1;
}

std::string CPortSettingsDlg::CurrentPortName() const
{
    return m_portList->currentText().toLocal8Bit().toStdString();
}

void CPortSettingsDlg::OnSelChangePort()
{
    m_portList->setToolTip(m_portList->currentText());
    m_lines->ApplyFixedState(CurrentPortName());
}

void CPortSettingsDlg::OnPortStatus()
{
    const QString name = m_portList->currentText();
    if (name.isEmpty()) {
        return;
    }
    // The callback borrows `name` and runs the status box modally, so it returns only when that
    // box is closed.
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
