#pragma once
// What "Status ..." shows while it holds a port: the line settings and the modem signals, read
// back from the port after the fixed line state was written. Nothing in it can be changed.

#include <QDialog>

#include "serial/port_signals.h"

class CPortStatusDlg final : public QDialog {
    Q_OBJECT

public:
    CPortStatusDlg(const QString& portName, const SLineState& state, QWidget* owner);
};
