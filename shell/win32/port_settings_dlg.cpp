#include "shell/win32/port_settings_dlg.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "resources/resource_ids.h"
#include "services/open_failure_words.h"
#include "shell/win32/elided_text.h"
#include "shell/win32/window_placement.h"

namespace {

constexpr int kFixedPortCount = 9;
constexpr int kEntryMargin = 2;   // pixels beside an entry's text, as DrawListEntry leaves them
constexpr int kPortProblemId = 1102;
// The problem line's gap under the buttons and the margins around it (dialog units); the room
// kept between the label and the list.
constexpr int kProblemGap = 4, kProblemMargin = 7, kLabelGap = 2;

bool SameLetters(const std::string& a, const std::string& b, std::size_t count)
{
    if (a.size() < count || b.size() < count) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

int DialogUnitsX(HWND dialog, int units)
{
    RECT rect{0, 0, units, 0};
    MapDialogRect(dialog, &rect);
    return rect.right;
}

int DialogUnitsY(HWND dialog, int units)
{
    RECT rect{0, 0, 0, units};
    MapDialogRect(dialog, &rect);
    return rect.bottom;
}

// Where `control` stands in its dialog's client area.
RECT ClientPlace(HWND control)
{
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// `text` in `control`'s font: one line's width, or the height at `wrapWidth` when given.
SIZE TextExtent(HWND control, const std::string& text, int wrapWidth = 0)
{
    const HDC context = GetDC(control);
    const HGDIOBJ previous =
        SelectObject(context, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    RECT room{0, 0, wrapWidth, 0};
    DrawTextA(context, text.c_str(), static_cast<int>(text.size()), &room,
              DT_CALCRECT | DT_NOPREFIX | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(context, previous);
    ReleaseDC(control, context);
    return SIZE{room.right - room.left, room.bottom - room.top};
}

// The whole name, and the device behind it where that says more.
std::string WholeName(const SPortEntry& entry)
{
    if (entry.device.empty() || entry.device == entry.name) {
        return entry.name;
    }
    return entry.name + " (" + entry.device + ")";
}

// A configuration record for the platform's dialog that shows `state`, the line state just
// written: the driver's record gives the provider's own fields, but its line settings are the
// driver's defaults, not what the port holds now.
COMMCONFIG ConfigurationShowing(const std::string& portName, const SLineState& state)
{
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
    config.dcb.Parity = state.parity == 'E'   ? EVENPARITY
                        : state.parity == 'O' ? ODDPARITY
                                              : NOPARITY;
    config.dcb.StopBits = state.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    config.dcb.fBinary = 1;
    config.dcb.fParity = 0;
    config.dcb.fOutxCtsFlow = state.waitsForCts ? 1 : 0;
    config.dcb.fDtrControl = state.dtr ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    config.dcb.fRtsControl = state.rts ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
    return config;
}

}   // namespace

CPortSettingsDlg::CPortSettingsDlg(std::shared_ptr<const CPortSignals> lines)
    : CTemplateDialog(kDialogPortSettings),
      m_lines(lines ? std::move(lines) : std::make_shared<const CPortSignals>())
{}

BOOL CPortSettingsDlg::OnInitDialog()
{
    m_portList = GetDlgItem(kControlPortList);
    m_tip = std::make_unique<CToolTip>(Window());
    FitLabelToText();
    RECT client{};
    GetClientRect(Window(), &client);
    m_templateSize = SIZE{client.right, client.bottom};
    m_portProblem =
        CreateWindowExA(0, "STATIC", "", WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, Window(),
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPortProblemId)),
                        GetModuleHandleA(nullptr), nullptr);
    SendMessageA(m_portProblem, WM_SETFONT, SendMessageA(Window(), WM_GETFONT, 0, 0), FALSE);

    // COM1 to COM9 always, as Windows names them where it does; the other ports after them.
    const std::vector<SPortEntry> ports = m_lines->Ports();
    const auto fixedNumber = [](const std::string& name) {
        for (int n = 1; n <= kFixedPortCount; ++n) {
            if (name == "COM" + std::to_string(n)) {
                return n;
            }
        }
        return 0;
    };
    for (int n = 1; n <= kFixedPortCount; ++n) {
        SPortEntry fixed{.name = "COM" + std::to_string(n)};
        for (const SPortEntry& entry : ports) {
            if (fixedNumber(entry.name) == n) {
                fixed = entry;
            }
        }
        AddEntry(fixed);
    }
    for (const SPortEntry& entry : ports) {
        if (fixedNumber(entry.name) == 0) {
            AddEntry(entry);
        }
    }
    SelectStoredName();
    FitListToEntries();
    return TRUE;
}

// Inserted at the end rather than added: the sorted list would put COM12 before COM2, and a
// friendly name ("Communications Port - COM1") after COM9.
void CPortSettingsDlg::AddEntry(const SPortEntry& entry)
{
    const std::string label = PortEntryLabel(entry);
    const LRESULT index = SendMessageA(m_portList, CB_INSERTSTRING, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(label.c_str()));
    SendMessageA(m_portList, CB_SETITEMDATA, static_cast<WPARAM>(index),
                 static_cast<LPARAM>(m_entries.size()));
    m_entries.push_back(entry);
}

std::string CPortSettingsDlg::NameOf(LRESULT index) const
{
    if (index < 0) {
        return "";
    }
    const auto entry = static_cast<std::size_t>(
        SendMessageA(m_portList, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    return entry < m_entries.size() ? m_entries[entry].name : "";
}

void CPortSettingsDlg::FitLabelToText()
{
    HWND label = nullptr;
    for (HWND child = GetWindow(Window(), GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        char className[16] = {};
        GetClassNameA(child, className, sizeof className);
        if (GetDlgCtrlID(child) == kControlNone && lstrcmpiA(className, "STATIC") == 0) {
            label = child;
        }
    }
    if (label == nullptr) {
        return;
    }
    char text[64] = {};
    GetWindowTextA(label, text, sizeof text);
    const RECT place = ClientPlace(label);
    const int needed = TextExtent(label, text).cx;
    const int listLeft = ClientPlace(m_portList).left;
    const int shift = std::max(0, static_cast<int>(place.left) + needed +
                                      DialogUnitsX(Window(), kLabelGap) - listLeft);
    SetWindowPos(label, nullptr, 0, 0, std::max<int>(needed, place.right - place.left),
                 place.bottom - place.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (shift == 0) {
        return;
    }
    for (const int id : {kControlPortList, kControlPortStatus}) {
        const HWND control = GetDlgItem(id);
        const RECT at = ClientPlace(control);
        SetWindowPos(control, nullptr, at.left + shift, at.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT frame{};
    GetWindowRect(Window(), &frame);
    SetWindowPos(Window(), nullptr, 0, 0, frame.right - frame.left + shift,
                 frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPortSettingsDlg::ShowPortProblem(const std::string& text)
{
    RECT frame{};
    GetWindowRect(Window(), &frame);
    RECT client{};
    GetClientRect(Window(), &client);
    const int chrome = (frame.bottom - frame.top) - client.bottom;
    int height = m_templateSize.cy;
    if (!text.empty()) {
        const int left = DialogUnitsX(Window(), kProblemMargin);
        const int width = m_templateSize.cx - 2 * left;
        const int top = m_templateSize.cy - DialogUnitsY(Window(), kProblemMargin) +
                        DialogUnitsY(Window(), kProblemGap);
        const int lines = TextExtent(m_portProblem, text, width).cy;
        SetWindowTextA(m_portProblem, text.c_str());
        SetWindowPos(m_portProblem, nullptr, left, top, width, lines,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        height = top + lines + DialogUnitsY(Window(), kProblemMargin);
    }
    ShowWindow(m_portProblem, text.empty() ? SW_HIDE : SW_SHOWNA);
    SetWindowPos(Window(), nullptr, 0, 0, frame.right - frame.left, height + chrome,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPortSettingsDlg::SelectStoredName()
{
    const LRESULT count = SendMessageA(m_portList, CB_GETCOUNT, 0, 0);
    const auto find = [&](LRESULT start, bool exact) -> LRESULT {
        for (LRESULT step = 1; step <= count; ++step) {
            const LRESULT index = (start + step + count) % count;
            const std::string name = NameOf(index);
            if ((!exact || name.size() == m_portName.size()) &&
                SameLetters(name, m_portName, m_portName.size())) {
                return index;
            }
        }
        return CB_ERR;
    };
    if (m_portName.empty()) {
        SendMessageA(m_portList, CB_SETCURSEL, static_cast<WPARAM>(CB_ERR), 0);
        return;
    }
    // The entry equal to the stored name comes first (both searches ignore case and read the
    // names behind the entries), so that COM1 is not taken for COM12; only without one, the
    // search for an entry beginning with the name, which from index 0 starts at the second
    // entry and reaches the first last, as CB_FINDSTRING does.
    LRESULT selection = find(-1, true);
    if (selection == CB_ERR) {
        selection = find(0, false);
    }
    // A name that is no entry (a device path, an adapter unplugged now) is the port the next
    // press uses all the same: shown as an entry of its own, so the list never hides it.
    if (selection == CB_ERR) {
        AddEntry(SPortEntry{.name = m_portName});
        selection = count;
    }
    SendMessageA(m_portList, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

void CPortSettingsDlg::FitListToEntries()
{
    const HDC context = GetDC(m_portList);
    const HGDIOBJ previous =
        SelectObject(context, reinterpret_cast<HFONT>(SendMessageA(m_portList, WM_GETFONT, 0, 0)));
    int widest = 0;
    const LRESULT count = SendMessageA(m_portList, CB_GETCOUNT, 0, 0);
    for (LRESULT index = 0; index < count; ++index) {
        widest = std::max(widest,
                          TextWidth(context, ListEntryText(m_portList, static_cast<int>(index))));
    }
    SelectObject(context, previous);
    ReleaseDC(m_portList, context);
    // The opened list holds the longest entry whole, beside its scroll bar.
    const int margins = 4 * GetSystemMetrics(SM_CXEDGE) + 2 * kEntryMargin;
    SendMessageA(m_portList, CB_SETDROPPEDWIDTH,
                 static_cast<WPARAM>(widest + margins + GetSystemMetrics(SM_CXVSCROLL)), 0);
    ShowWholeNameTip();
}

// The whole name where the box shows less of it: elided, or as a friendly name.
void CPortSettingsDlg::ShowWholeNameTip()
{
    const LRESULT index = SendMessageA(m_portList, CB_GETCURSEL, 0, 0);
    const std::string label = ListEntryText(m_portList, static_cast<int>(index));
    const HDC context = GetDC(m_portList);
    const HGDIOBJ previous =
        SelectObject(context, reinterpret_cast<HFONT>(SendMessageA(m_portList, WM_GETFONT, 0, 0)));
    const bool elided = TextWidth(context, label) > ClosedBoxTextWidth(m_portList);
    SelectObject(context, previous);
    ReleaseDC(m_portList, context);
    std::string tip;
    if (index != CB_ERR) {
        const auto entry = static_cast<std::size_t>(
            SendMessageA(m_portList, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
        const std::string whole = entry < m_entries.size() ? WholeName(m_entries[entry]) : label;
        tip = elided || whole != label ? whole : "";
    }
    m_tip->SetTip(m_portList, tip);
}

void CPortSettingsDlg::OnCommand(int id, int notification)
{
    if (id == kControlPortList && notification == CBN_SELCHANGE) {
        OnSelChangePort();
    } else if (id == kControlPortStatus && notification == BN_CLICKED) {
        OnPortStatus();
    } else {
        CTemplateDialog::OnCommand(id, notification);
    }
}

std::string CPortSettingsDlg::CurrentPortName() const
{
    return NameOf(SendMessageA(m_portList, CB_GETCURSEL, 0, 0));
}

// An absent or busy port is left alone without a word, as the list has always done; one that
// every open refuses says so, since the entry looks like any other.
void CPortSettingsDlg::OnSelChangePort()
{
    ShowWholeNameTip();
    SOpenFailure failure;
    const std::string name = CurrentPortName();
    const bool refused =
        !m_lines->ApplyFixedState(name, {}, &failure) && !RefusalWords(failure.kind).empty();
    ShowPortProblem(refused ? DescribeOpenFailure(name, failure) : "");
}

void CPortSettingsDlg::OnPortStatus()
{
    const std::string name = CurrentPortName();
    if (name.empty()) {
        return;
    }
    // The configuration dialog shows the fixed state just written, while the port is held;
    // owned by this dialog, it is modal, so nothing here can reach the port meanwhile. What
    // the user sets there is not applied.
    // A port that does not open shows no configuration, and the reason instead.
    SOpenFailure failure;
    const bool held = m_lines->ApplyFixedState(
        name,
        [&](const SLineState& state) {
            COMMCONFIG config = ConfigurationShowing(name, state);
            const CPlacedBoxes placed;
            CommConfigDialogA(name.c_str(), Window(), &config);
        },
        &failure);
    ShowPortProblem(held ? "" : DescribeOpenFailure(name, failure));
}

void CPortSettingsDlg::OnOK()
{
    // Without a selection the name the dialog started with stays: an adapter unplugged just
    // now must not lose its stored name.
    if (SendMessageA(m_portList, CB_GETCURSEL, 0, 0) != CB_ERR) {
        m_portName = CurrentPortName();
    }
    EndDialog(IDOK);
}
