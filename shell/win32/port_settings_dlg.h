#pragma once
// The port selection dialog: COM1 to COM9, the adapters present beyond them, and the stored
// name when it is none of those. Each entry shows the port as a person knows it (Windows'
// friendly name with the COM name) and stands for its stored name. Choosing an entry puts the
// fixed line state on that port at once; "Status ..." does the same and shows the platform's
// configuration dialog for it while the port is held. A line under the buttons says why a port
// was left alone.

#include <memory>
#include <string>
#include <vector>

#include "serial/port_signals.h"
#include "shell/win32/template_dialog.h"
#include "shell/win32/tool_tip.h"

class CPortSettingsDlg final : public CTemplateDialog {
public:
    // `lines` reaches the ports; null takes the system's.
    explicit CPortSettingsDlg(std::shared_ptr<const CPortSignals> lines = nullptr);

    std::string GetPortName() const { return m_portName; }

    std::string m_portName;

protected:
    BOOL OnInitDialog() override;
    void OnCommand(int id, int notification) override;
    void OnOK() override;

private:
    // Entry `index`'s stored name; "" for none.
    std::string NameOf(LRESULT index) const;
    void AddEntry(const SPortEntry& entry);
    // The label as wide as its text in the dialog's font (the template's width is too narrow
    // for many a substitute of its font); what stands right of it moves along.
    void FitLabelToText();
    // Says why the port was left alone; "" hides the line. The dialog grows to hold it.
    void ShowPortProblem(const std::string& text);
    void SelectStoredName();
    // The opened list as wide as its longest entry; the whole name as the closed box's tip
    // when the box shows it elided.
    void FitListToEntries();
    void ShowWholeNameTip();
    void OnSelChangePort();
    void OnPortStatus();
    std::string CurrentPortName() const;

    HWND m_portList = nullptr;
    HWND m_portProblem = nullptr;
    SIZE m_templateSize{};   // the client area as the template (and the label's fit) made it
    std::vector<SPortEntry> m_entries;   // by each list entry's item data
    std::unique_ptr<CToolTip> m_tip;
    std::shared_ptr<const CPortSignals> m_lines;
};
