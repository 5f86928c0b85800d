#pragma once
// The port selection dialog: COM1 to COM9, then the serial adapters present, then the stored
// name when it is none of them. Each entry shows the port as a person knows it ("FT232R USB
// UART A12345 - ttyUSB0", the whole name in its tooltip) and stands for its stored name.
// Choosing an entry puts the fixed line state on that port at once; "Status ..." shows what
// the port reports. A line under the buttons says why a port was left alone.

#include <QComboBox>
#include <QLabel>
#include <memory>
#include <string>

#include "serial/port_signals.h"
#include "shell/qt/template_dialog.h"

class CPortSettingsDlg final : public CTemplateDialog {
    Q_OBJECT

public:
    // `lines` reaches the ports (tests hand in their own); null takes the system's.
    explicit CPortSettingsDlg(QWidget* owner = nullptr,
                              std::shared_ptr<const CPortSignals> lines = nullptr);

    std::string GetPortName() const { return m_portName; }

    // The owner's port name before the dialog runs; the chosen one after OK.
    std::string m_portName;

    // The list's find rules: from the entry after `start`, wrapping round, the first entry whose
    // port name begins with `text` (FindString) or is `text` (FindStringExact), letters
    // compared without regard to case; -1 when none does.
    static int FindString(const QComboBox& list, int start, const QString& text);
    static int FindStringExact(const QComboBox& list, int start, const QString& text);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    int SelectStoredName();
    void OnSelChangePort();
    void OnPortStatus();
    std::string CurrentPortName() const;
    void AddEntry(const SPortEntry& entry);
    // Says why the port was left alone, in the main window's words; "" clears the line.
    void ShowPortProblem(const QString& text);

    QComboBox* m_portList;
    QLabel* m_portProblem;
    std::shared_ptr<const CPortSignals> m_lines;
};
