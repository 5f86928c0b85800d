#include "shell/win32/port_settings_dlg.h"

#include <vector>

#include "resources/resource_ids.h"

namespace {

constexpr int kFixedPortCount = 9;

// A configuration record that the platform's dialog accepts for `portName`: the driver's own
// default where it gives one, else a record around the line state just written.
COMMCONFIG ConfigurationFor(const std::string& portName, const SLineState& state) {
    COMMCONFIG config{};
    DWORD size = sizeof config;
    config.dwSize = sizeof config;
    if (GetDefaultCommConfigA(portName.c_str(), &config, &size)) {
        return config;
    }
    config = {};
    config.dwSize = sizeof config;
    config.wVersion = 1;
    config.dwProviderSubType = PST_RS232;
    config.dcb.DCBlength = sizeof(DCB);
    config.dcb.BaudRate = static_cast<DWORD>(state.baudRate);
    config.dcb.ByteSize = static_cast<BYTE>(state.dataBits);
    config.dcb.Parity = state.parity == 'E' ? EVENPARITY : state.parity == 'O' ? ODDPARITY : NOPARITY;
    config.dcb.StopBits = state.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    config.dcb.fBinary = 1;
    config.dcb.fOutxCtsFlow = state.waitsForCts ? 1 : 0;
    config.dcb.fDtrControl = DTR_CONTROL_ENABLE;
    config.dcb.fRtsControl = RTS_CONTROL_ENABLE;
    return config;
}

}  // namespace

CPortSettingsDlg::CPortSettingsDlg(std::shared_ptr<const CPortLines> lines)
    : CTemplateDialog(kDialogPortSettings),
      m_lines(lines ? std::move(lines) : std::make_shared<const CPortLines>()) {}

BOOL CPortSettingsDlg::OnInitDialog() {
    m_portList = GetDlgItem(kControlPortList);
    for (int n = 1; n <= kFixedPortCount; ++n) {
        const std::string name = "COM" + std::to_string(n);
        SendMessageA(m_portList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    // Inserted at the end rather than added: the sorted list would put COM12 before COM2.
    for (const std::string& device : m_lines->PresentDevices()) {
        SendMessageA(m_portList, CB_INSERTSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(device.c_str()));
    }
    // CB_FINDSTRING from index 0 starts at the second entry and reaches the first last.
    LRESULT selection = CB_ERR;
    if (!m_portName.empty()) {
        selection = SendMessageA(m_portList, CB_FINDSTRING, 0,
                                 reinterpret_cast<LPARAM>(m_portName.c_str()));
    }
    SendMessageA(m_portList, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
    return TRUE;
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
    if (index == CB_ERR) {
        return "";
    }
    const LRESULT length = SendMessageA(m_portList, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    std::vector<char> text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
    SendMessageA(m_portList, CB_GETLBTEXT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(text.data()));
    return text.data();
}

void CPortSettingsDlg::OnSelChangePort() { m_lines->ApplyFixedState(CurrentPortName()); }

void CPortSettingsDlg::OnPortStatus() {
    const std::string name = CurrentPortName();
    if (name.empty()) {
        return;
    }
    // The configuration dialog has no owner and runs while the port is held; what the user
    // sets there is not applied.
    m_lines->ApplyFixedState(name, [&](const SLineState& state) {
        COMMCONFIG config = ConfigurationFor(name, state);
        CommConfigDialogA(name.c_str(), nullptr, &config);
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
