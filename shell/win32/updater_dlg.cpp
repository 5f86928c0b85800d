#include "shell/win32/updater_dlg.h"

#include <commctrl.h>

#include <cstdio>

#include "image/firmware_image.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"
#include "shell/settings_file.h"
#include "shell/win32/about_dlg.h"
#include "shell/win32/app_message_box.h"
#include "shell/win32/port_settings_dlg.h"

namespace {

constexpr char kTitle[] = "KORVEL Upgrade 1.30";

// The bar and its line sit in the lower half of the Status group, where the picture is while
// the window is idle.
constexpr RECT kProgressArea = {13, 51, 13 + 170, 51 + 9};
constexpr RECT kProgressTextArea = {13, 61, 13 + 170, 61 + 8};
constexpr int kProgressTextId = 1100;

// What the system shows beside this program when a log-off or shutdown waits for a press.
constexpr wchar_t kShutdownBlockReason[] =
    L"A firmware update is running; stopping now could leave the programmer without working "
    L"firmware.";

constexpr char kHelpText[] =
    "Connect the KORVEL programmer to a serial port and switch it on.\n\n"
    "COM Settings chooses the port: COM1 to COM9, and the adapters Windows knows beyond them "
    "(a USB adapter is often COM10 or higher).\n\n"
    "U P D A T E brings the programmer to the firmware this program carries. Follow the "
    "messages; do not unplug the programmer while the update runs.\n\n"
    "OK keeps the chosen port in firmware_updater.ini in the current folder and closes the "
    "window; Quit closes it without keeping the port.";

RECT DialogRect(HWND dialog, RECT units) {
    MapDialogRect(dialog, &units);
    return units;
}

std::string TimeLeftText(std::chrono::steady_clock::duration elapsed, int done, int total) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    if (done <= 0 || seconds < 1.0 || total <= done) {
        return "";
    }
    const int left = static_cast<int>(seconds * (total - done) / done + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, ", %d:%02d left", left / 60, left % 60);
    return text;
}

}  // namespace

POINT MinimisedIconPosition(int clientWidth, int clientHeight, int iconWidth, int iconHeight) {
    return POINT{(clientWidth - iconWidth + 1) / 2, (clientHeight - iconHeight + 1) / 2};
}

CUpdaterDlg::CUpdaterDlg(std::shared_ptr<const CPortLines> lines)
    : CTemplateDialog(kDialogUpdater),
      m_lines(std::move(lines)),
      m_icon(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kIconMain))) {}

CUpdaterDlg::~CUpdaterDlg() {
    // The window cannot close during a press; this is for a process that ends under it.
    if (m_press.joinable()) {
        m_press.join();
    }
    if (m_frontEnd) {
        InstallFrontEnd(m_previousFrontEnd);
    }
}

BOOL CUpdaterDlg::OnInitDialog() {
    m_statusLine = GetDlgItem(kControlStatusLine);
    for (HWND child = GetWindow(Window(), GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
            GetDlgCtrlID(child) == static_cast<WORD>(kControlNone)) {
            m_statusPicture = child;
        }
    }
    AppendAboutEntry();
    SendMessageA(Window(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    SendMessageA(Window(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
    CreateProgress();

    m_frontEnd = std::make_unique<CWindowFrontEnd>(Window());
    m_previousFrontEnd = InstallFrontEnd(m_frontEnd.get());
    m_statusWindow = std::make_unique<CWindowStatusLine>(m_statusLine);

    LoadSettings();
    UsableImage();   // descrambled once per process, however many windows it builds
    SetWindowTextA(Window(), kTitle);
    return TRUE;
}

void CUpdaterDlg::AppendAboutEntry() {
    const HMENU menu = GetSystemMenu(Window(), FALSE);
    const char* entry = LoadResourceString(kStringAboutEntry);
    if (menu == nullptr || entry[0] == '\0') {
        return;
    }
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kCommandAbout, entry);
}

void CUpdaterDlg::CreateProgress() {
    const RECT bar = DialogRect(Window(), kProgressArea);
    m_progress = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, bar.left, bar.top,
                                 bar.right - bar.left, bar.bottom - bar.top, Window(), nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    const RECT text = DialogRect(Window(), kProgressTextArea);
    m_progressText = CreateWindowExA(0, "STATIC", "", WS_CHILD | SS_CENTER | SS_NOPREFIX,
                                     text.left, text.top, text.right - text.left,
                                     text.bottom - text.top, Window(),
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(kProgressTextId)),
                                     GetModuleHandleA(nullptr), nullptr);
    SendMessageA(m_progressText, WM_SETFONT, SendMessageA(Window(), WM_GETFONT, 0, 0), FALSE);

    // The reason a port would not open, shown when the pointer rests on the status line: a
    // static control takes the mouse only with SS_NOTIFY.
    SetWindowLongA(m_statusLine, GWL_STYLE, GetWindowLongA(m_statusLine, GWL_STYLE) | SS_NOTIFY);
    m_tip = std::make_unique<CToolTip>(Window());
}

bool CUpdaterDlg::LoadSettings() {
    const SSettingsRead read = ReadSettingsFile(LoadResourceString(kStringSettingsFile));
    if (!read.found) {
        ShowMessageBox(Window(), kSettingsDefaultText, MB_OK, kSettingsDefaultTitle);
        m_portName = kDefaultPortName;
        return false;
    }
    m_portName = read.portName;
    return true;
}

bool CUpdaterDlg::SaveSettings() {
    std::string errorText;
    if (!WriteSettingsFile(LoadResourceString(kStringSettingsFile), m_portName, &errorText)) {
        ShowMessageBox(Window(), errorText, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

bool CUpdaterDlg::OnSysCommand(unsigned command) {
    if ((command & kCommandMask) != kCommandAbout) {
        return false;
    }
    CAboutDlg about;
    about.DoModal(Window());
    return true;
}

void CUpdaterDlg::OnComSettings() {
    CPortSettingsDlg settings(m_lines);
    settings.m_portName = m_portName;
    if (settings.DoModal(Window()) == IDOK) {
        m_portName = settings.GetPortName();
    }
}

void CUpdaterDlg::OnCommand(int id, int notification) {
    // During a press the window takes no input; the close box and Escape come here too.
    if (IsPressRunning()) {
        return;
    }
    if (id == kControlUpdate && notification == BN_CLICKED) {
        OnUpdate();
    } else if (id == kControlComSettings && notification == BN_CLICKED) {
        OnComSettings();
    } else {
        CTemplateDialog::OnCommand(id, notification);
    }
}

void CUpdaterDlg::OnOK() {
    SaveSettings();
    EndDialog(IDOK);
}

void CUpdaterDlg::OnUpdate() {
    if (IsPressRunning()) {
        return;
    }
    m_tip->SetTip(m_statusLine, "");
    // Logging off or shutting down now could leave the programmer without working firmware.
    ShutdownBlockReasonCreate(Window(), kShutdownBlockReason);

    const std::string portName = m_portName;
    m_press = std::thread([this, portName] {
        m_outcome = RunUpdate(portName, m_statusWindow.get());
        PostMessageA(Window(), kMessagePressEnded, 0, 0);
    });
}

void CUpdaterDlg::EndPress() {
    m_press.join();
    ShutdownBlockReasonDestroy(Window());
    ShowWindow(m_progress, SW_HIDE);
    ShowWindow(m_progressText, SW_HIDE);
    if (m_statusPicture != nullptr) {
        ShowWindow(m_statusPicture, SW_SHOW);
    }
    DescribeOpenFailure(m_outcome);
}

void CUpdaterDlg::DescribeOpenFailure(const SPressOutcome& outcome) {
    if (outcome.portOpened) {
        return;
    }
    const SOpenFailure& failure = outcome.openFailure;
    std::string text = m_portName + " could not be opened";
    if (!failure.device.empty() && failure.device != m_portName) {
        text += " (" + failure.device + ")";
    }
    if (!failure.reason.empty()) {
        text += ": " + failure.reason;
    }
    text += ".";
    switch (failure.code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        text += "\nAnother program holds the port; close it and press again.";
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        text += "\nCheck that the programmer is plugged in, or choose its port with COM Settings.";
        break;
    default:
        break;
    }
    m_tip->SetTip(m_statusLine, text);
}

void CUpdaterDlg::ShowProgress(const SProgress& progress) {
    const auto now = std::chrono::steady_clock::now();
    if (!IsWindowVisible(m_progress) || progress.phase != m_phase) {
        m_phase = progress.phase;
        m_phaseStart = now;
    }
    if (m_statusPicture != nullptr) {
        ShowWindow(m_statusPicture, SW_HIDE);
    }
    SendMessageA(m_progress, PBM_SETRANGE32, 0, progress.total);
    SendMessageA(m_progress, PBM_SETPOS, static_cast<WPARAM>(progress.done), 0);
    ShowWindow(m_progress, SW_SHOW);

    const int percent = progress.total > 0 ? progress.done * 100 / progress.total : 0;
    std::string text = std::string(PhaseName(progress.phase)) + ": " + std::to_string(percent) +
                       "%" + TimeLeftText(now - m_phaseStart, progress.done, progress.total);
    text[0] = static_cast<char>(text[0] >= 'a' && text[0] <= 'z' ? text[0] - 'a' + 'A' : text[0]);
    SetWindowTextA(m_progressText, text.c_str());
    ShowWindow(m_progressText, SW_SHOW);
}

void CUpdaterDlg::PaintMinimised() {
    PAINTSTRUCT paint{};
    const HDC context = BeginPaint(Window(), &paint);
    SendMessageA(Window(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(context), 0);
    RECT client{};
    GetClientRect(Window(), &client);
    const POINT at = MinimisedIconPosition(client.right - client.left, client.bottom - client.top,
                                           GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    DrawIcon(context, at.x, at.y, m_icon);
    EndPaint(Window(), &paint);
}

bool CUpdaterDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
    switch (message) {
    case WM_SYSCOMMAND:
        if (IsPressRunning() && ((wParam & kCommandMask) == kCommandAbout ||
                                 (wParam & kCommandMask) == SC_CLOSE)) {
            return true;
        }
        return OnSysCommand(static_cast<unsigned>(wParam));
    case WM_PAINT:
        if (!IsIconic(Window())) {
            return false;
        }
        PaintMinimised();
        return true;
    case WM_QUERYENDSESSION:
        if (!IsPressRunning()) {
            return false;
        }
        *result = FALSE;
        return true;
    case WM_QUERYDRAGICON:
        *result = reinterpret_cast<INT_PTR>(m_icon);
        return true;
    case WM_SETCURSOR:
        if (!IsPressRunning()) {
            return false;
        }
        SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32650)));   // IDC_APPSTARTING
        *result = TRUE;
        return true;
    case WM_HELP:
        if (!IsPressRunning()) {
            ShowMessageBox(Window(), kHelpText, MB_OK | MB_ICONASTERISK);
        }
        return true;
    case kMessageShowBox:
        *result = ShowMessageBox(Window(), *reinterpret_cast<const std::string*>(lParam),
                                 static_cast<unsigned>(wParam));
        return true;
    case kMessageShowProgress:
        ShowProgress(*reinterpret_cast<const SProgress*>(lParam));
        return true;
    case kMessagePressEnded:
        EndPress();
        return true;
    default:
        return false;
    }
}
