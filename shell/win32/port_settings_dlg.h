#pragma once
// The port selection dialog: COM1 to COM9 and the adapters present beyond them. Choosing an
// entry puts the fixed line state on that port at once; "Status ..." does the same and shows
// the platform's configuration dialog for it while the port is held.

#include <memory>
#include <string>

#include "shell/port_lines.h"
#include "shell/win32/template_dialog.h"

class CPortSettingsDlg final : public CTemplateDialog {
public:
    // `lines` reaches the ports; null takes the system's.
    explicit CPortSettingsDlg(std::shared_ptr<const CPortLines> lines = nullptr);

    std::string GetPortName() const { return m_portName; }

    std::string m_portName;

protected:
    BOOL OnInitDialog() override;
    void OnCommand(int id, int notification) override;
    void OnOK() override;

private:
    void OnSelChangePort();
    void OnPortStatus();
    std::string CurrentPortName() const;

    HWND m_portList = nullptr;
    std::shared_ptr<const CPortLines> m_lines;
};
