#include "shell/qt/port_status_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QString OnOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

QString ParityName(char parity)
{
    switch (parity) {
    case 'E':
        return QStringLiteral("Even");
    case 'O':
        return QStringLiteral("Odd");
    }
    return QStringLiteral("None");
}

QLabel* Value(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}   // namespace

CPortStatusDlg::CPortStatusDlg(const QString& portName, const SLineState& state, QWidget* owner)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("%1 Properties").arg(portName));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Device:"), Value(QString::fromLocal8Bit(state.device)));
    form->addRow(
        QStringLiteral("Bits per second:"),
        Value(state.baudRate > 0 ? QString::number(state.baudRate) : QStringLiteral("other")));
    form->addRow(QStringLiteral("Data bits:"), Value(QString::number(state.dataBits)));
    form->addRow(QStringLiteral("Parity:"), Value(ParityName(state.parity)));
    form->addRow(QStringLiteral("Stop bits:"), Value(QString::number(state.stopBits)));
    form->addRow(QStringLiteral("Flow control:"),
                 Value(state.waitsForCts ? QStringLiteral("Hardware (output waits for CTS)")
                                         : QStringLiteral("None")));
    if (state.modemSignalsKnown) {
        form->addRow(QStringLiteral("Modem lines:"),
                     Value(QStringLiteral("DTR %1, RTS %2, CTS %3, DSR %4, DCD %5, RI %6")
                               .arg(OnOff(state.dtr), OnOff(state.rts), OnOff(state.cts),
                                    OnOff(state.dsr), OnOff(state.dcd), OnOff(state.ri))));
    } else {
        form->addRow(QStringLiteral("Modem lines:"),
                     Value(QStringLiteral("not available on this device")));
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
