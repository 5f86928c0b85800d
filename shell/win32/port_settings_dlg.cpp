#include "shell/win32/port_settings_dlg.h"

#include <algorithm>
#include <vector>

#include "resources/resource_ids.h"
#include "shell/win32/elided_text.h"
#include "shell/win32/window_placement.h"

namespace {

constexpr int kFixedPortCount = 9;
constexpr int kEntryMargin = 2;   // pixels beside an entry's text, as DrawListEntry leaves them

// A configuration record for the platform's dialog that shows `state`, the line state just
// written: the driver's record gives the provider's own fields, but its line settings are the
// driver's defaults, not what the port holds now.
COMMCONFIG ConfigurationShowing(const std::string& portName, const SLineState& state) {
    COMMCONFIG config{};
    DWORD size = sizeof config;
    config.dwSize = sizeof config;
    if (!GetDefaultCommConfigA(portName.c_str(), &config, &size)) {
        config = {};
        config.dwSize = sizeof config;
        config.wVersion = 1;
        config.dwProviderSubType = PST_RS232;
    }
    config.dcb.DCBlength = sizeof(DCB);
    config.dcb.BaudRate = static_cast<DWORD>(state.baudRate);
    config.dcb.ByteSize = static_cast<BYTE>(state.dataBits);
    config.dcb.Parity = state.parity == 'E' ? EVENPARITY : state.parity == 'O' ? ODDPARITY : NOPARITY;
    config.dcb.StopBits = state.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    config.dcb.fBinary = 1;
    config.dcb.fParity = 0;
    config.dcb.fOutxCtsFlow = state.waitsForCts ? 1 : 0;
    config.dcb.fDtrControl = state.dtr ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    config.dcb.fRtsControl = state.rts ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
    return config;
}

}  // namespace

CPortSettingsDlg::CPortSettingsDlg(std::shared_ptr<const CPortLines> lines)
    : CTemplateDialog(kDialogPortSettings),
      m_lines(lines ? std::move(lines) : std::make_shared<const CPortLines>()) {}

BOOL CPortSettingsDlg::OnInitDialog() {
    m_portList = GetDlgItem(kControlPortList);
    m_tip = std::make_unique<CToolTip>(Window());
    for (int n = 1; n <= kFixedPortCount; ++n) {
        const std::string name = "COM" + std::to_string(n);
        SendMessageA(m_portList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    // Inserted at the end rather than added: the sorted list would put COM12 before COM2.
    for (const std::string& device : m_lines->PresentDevices()) {
        SendMessageA(m_portList, CB_INSERTSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(device.c_str()));
    }
    SelectStoredName();
    FitListToEntries();
    return TRUE;
}

void CPortSettingsDlg::SelectStoredName() {
    if (m_portName.empty()) {
        SendMessageA(m_portList, CB_SETCURSEL, static_cast<WPARAM>(CB_ERR), 0);
        return;
    }
    const auto name = reinterpret_cast<LPARAM>(m_portName.c_str());
    // The entry equal to the stored name comes first (both searches ignore case), so that COM1
    // is not taken for COM12; only without one, the search for an entry beginning with the
    // name, which from index 0 starts at the second entry and reaches the first last.
    LRESULT selection = SendMessageA(m_portList, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), name);
    if (selection == CB_ERR) {
        selection = SendMessageA(m_portList, CB_FINDSTRING, 0, name);
    }
    // A name that is no entry (a device path, an adapter unplugged now) is the port the next
    // press uses all the same: shown as an entry of its own, so the list never hides it.
    if (selection == CB_ERR) {
        selection = SendMessageA(m_portList, CB_INSERTSTRING, static_cast<WPARAM>(-1), name);
    }
    SendMessageA(m_portList, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

void CPortSettingsDlg::FitListToEntries() {
    const HDC context = GetDC(m_portList);
    const HGDIOBJ previous =
        SelectObject(context, reinterpret_cast<HFONT>(SendMessageA(m_portList, WM_GETFONT, 0, 0)));
    int widest = 0;
    const LRESULT count = SendMessageA(m_portList, CB_GETCOUNT, 0, 0);
    for (LRESULT index = 0; index < count; ++index) {
        widest = std::max(widest, TextWidth(context, ListEntryText(m_portList, static_cast<int>(index))));
    }
    SelectObject(context, previous);
    ReleaseDC(m_portList, context);
    // The opened list holds the longest entry whole, beside its scroll bar.
    const int margins = 4 * GetSystemMetrics(SM_CXEDGE) + 2 * kEntryMargin;
    SendMessageA(m_portList, CB_SETDROPPEDWIDTH,
                 static_cast<WPARAM>(widest + margins + GetSystemMetrics(SM_CXVSCROLL)), 0);
    ShowWholeNameTip();
}

void CPortSettingsDlg::ShowWholeNameTip() {
    const std::string name = CurrentPortName();
    const HDC context = GetDC(m_portList);
    const HGDIOBJ previous =
        SelectObject(context, reinterpret_cast<HFONT>(SendMessageA(m_portList, WM_GETFONT, 0, 0)));
    const bool elided = TextWidth(context, name) > ClosedBoxTextWidth(m_portList);
    SelectObject(context, previous);
    ReleaseDC(m_portList, context);
    m_tip->SetTip(m_portList, elided ? name : "");
}

void CPortSettingsDlg::OnCommand(int id, int notification) {
    if (id == kControlPortList && notification == CBN_SELCHANGE) {
        OnSelChangePort();
    } else if (id == kControlPortStatus && notification == BN_CLICKED) {
        OnPortStatus();
    } else {
        CTemplateDialog::OnCommand(id, notification);
    }
}

std::string CPortSettingsDlg::CurrentPortName() const {
    const LRESULT index = SendMessageA(m_portList, CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? "" : ListEntryText(m_portList, static_cast<int>(index));
}

void CPortSettingsDlg::OnSelChangePort() {
    ShowWholeNameTip();
    m_lines->ApplyFixedState(CurrentPortName());
}

void CPortSettingsDlg::OnPortStatus() {
    const std::string name = CurrentPortName();
    if (name.empty()) {
        return;
    }
    // The configuration dialog shows the fixed state just written, while the port is held;
    // owned by this dialog, it is modal, so nothing here can reach the port meanwhile. What
    // the user sets there is not applied.
    m_lines->ApplyFixedState(name, [&](const SLineState& state) {
        COMMCONFIG config = ConfigurationShowing(name, state);
        const CPlacedBoxes placed;
        CommConfigDialogA(name.c_str(), Window(), &config);
    });
}

void CPortSettingsDlg::OnOK() {
    // Without a selection the name the dialog started with stays: an adapter unplugged just
    // now must not lose its stored name.
    if (SendMessageA(m_portList, CB_GETCURSEL, 0, 0) != CB_ERR) {
        m_portName = CurrentPortName();
    }
    EndDialog(IDOK);
}
