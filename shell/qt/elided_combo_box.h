#pragma once
// A drop-down list whose closed box shows a long entry elided in the middle, where device
// names differ least ("/dev/serial/by-id/usb-FTDI…A50285BI-if00-port0"), instead of cut off
// at its end.

#include <QComboBox>

class CElidedComboBox final : public QComboBox {
    Q_OBJECT

public:
    explicit CElidedComboBox(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
