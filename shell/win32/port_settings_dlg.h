#pragma once
// The port selection dialog: COM1 to COM9, the adapters present beyond them, and the stored
// name when it is none of those. Choosing an entry puts the fixed line state on that port at
// once; "Status ..." does the same and shows the platform's configuration dialog for it while
// the port is held.

#include <memory>
#include <string>

#include "serial/port_lines.h"
#include "shell/win32/template_dialog.h"
#include "shell/win32/tool_tip.h"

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
    void SelectStoredName();
    // The opened list as wide as its longest entry; the whole name as the closed box's tip
    // when the box shows it elided.
    void FitListToEntries();
    void ShowWholeNameTip();
    void OnSelChangePort();
    void OnPortStatus();
    std::string CurrentPortName() const;

    HWND m_portList = nullptr;
    std::unique_ptr<CToolTip> m_tip;
    std::shared_ptr<const CPortLines> m_lines;
};
