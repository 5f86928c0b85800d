#include "shell/win32/updater_dlg.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <optional>
#include <vector>

#include "image/firmware_image.h"
#include "resources/resource_ids.h"
#include "resources/string_table.h"
#include "services/program_version.h"
#include "services/window_settings.h"
#include "services/window_texts.h"
#include "settings/settings_file.h"
#include "shell/win32/about_dlg.h"
#include "shell/win32/accessible_name.h"
#include "shell/win32/app_message_box.h"
#include "shell/win32/port_settings_dlg.h"
#include "shell/win32/window_placement.h"

namespace {

// The bar and its line sit in the lower half of the Status group, where the picture is while
// the window is idle.
constexpr RECT kProgressArea = {13, 51, 13 + 170, 51 + 9};
constexpr RECT kProgressTextArea = {13, 61, 13 + 170, 61 + 8};
constexpr int kProgressTextId = 1100;
constexpr int kStatusDetailId = 1101;
// The detail line runs under the status line, or under the bar's line while it shows, with
// this gap above it and this margin to the group's frame below it (dialog units).
constexpr int kDetailGap = 3, kDetailBottomMargin = 5;
// Posted by the press's thread when its events start to wait (CPressWorker): posted, never
// sent, so the press never waits on the window, and a window that has gone loses only this.
constexpr UINT kMessagePressWaiting = WM_APP + 1;

// What the system shows beside this program when a log-off or shutdown waits for a press.
constexpr wchar_t kShutdownBlockReason[] =
    L"A firmware update is running; stopping now could leave the programmer without working "
    L"firmware.";

constexpr char kHelpText[] =
    "Connect the KORVEL programmer to a serial port and switch it on.\n\n"
    "COM Settings chooses the port: COM1 to COM9, and the adapters Windows knows beyond them (a "
    "USB adapter is often COM10 or higher).\n\n"
    "U P D A T E brings the programmer to the firmware this program carries. Follow the messages; "
    "do not unplug the programmer while the update runs.\n\n"
    "OK keeps the chosen port in the settings file\n";
// The file's path stands on a line of its own: inside a sentence the box breaks the line at one
// of its backslashes, and the path reads as two.
constexpr char kHelpTextEnd[] = "\nand closes the window; Quit closes it without keeping the port.";

RECT DialogRect(HWND dialog, RECT units)
{
    MapDialogRect(dialog, &units);
    return units;
}

// `units` dialog units down, in pixels.
int DialogHeight(HWND dialog, int units)
{
    return DialogRect(dialog, RECT{0, 0, 0, units}).bottom;
}

// Where `control` stands in `dialog`'s client area.
RECT PlaceOf(HWND dialog, HWND control)
{
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// The height `text` needs in `control`'s font, wrapped at `width` pixels as a centred static
// control wraps it.
int WrappedTextHeight(HWND control, const std::string& text, int width)
{
    const HDC context = GetDC(control);
    const HGDIOBJ previous =
        SelectObject(context, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    RECT room{0, 0, width, 0};
    DrawTextA(context, text.c_str(), static_cast<int>(text.size()), &room,
              DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(context, previous);
    ReleaseDC(control, context);
    return room.bottom - room.top;
}

// Whether `control` is meant to show, whether or not its window shows yet.
bool IsShown(HWND control)
{
    return (GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

std::string FullPathOf(const char* fileName)
{
    const DWORD length = GetFullPathNameA(fileName, 0, nullptr, nullptr);
    if (length == 0) {
        return fileName;
    }
    std::vector<char> path(length, '\0');
    GetFullPathNameA(fileName, length, path.data(), nullptr);
    return path.data();
}

}   // namespace

POINT MinimisedIconPosition(int clientWidth, int clientHeight, int iconWidth, int iconHeight)
{
    return POINT{(clientWidth - iconWidth + 1) / 2, (clientHeight - iconHeight + 1) / 2};
}

CUpdaterDlg::CUpdaterDlg(std::shared_ptr<const CPortSignals> lines)
    : CTemplateDialog(kDialogUpdater), m_lines(std::move(lines)),
      m_icon(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kIconMain)))
{}

CUpdaterDlg::~CUpdaterDlg()
{
    // The window cannot close during a press, but a process can end under it: the press is
    // abandoned and stops at its next exchange.
    m_press.reset();
}

BOOL CUpdaterDlg::OnInitDialog()
{
    m_statusLine = GetDlgItem(kControlStatusLine);
    for (HWND child = GetWindow(Window(), GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(child) != static_cast<WORD>(kControlNone)) {
            continue;
        }
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        if ((style & SS_TYPEMASK) == SS_ICON) {
            m_statusPicture = child;
        } else if ((style & BS_TYPEMASK) == BS_GROUPBOX) {
            m_statusGroup = child;
        }
    }
    AppendAboutEntry();
    SendMessageA(Window(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    SendMessageA(Window(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
    CreateProgress();
    // Spaced letters are read one by one; the button's name is the word.
    SetAccessibleName(GetDlgItem(kControlUpdate), kUpdateAccessibleName);

    LoadSettings();
    UsableImage();   // descrambled once per process, however many windows it builds
    SetWindowTextA(Window(), kWindowTitle);
    ShowDemonstrationBanner(true);   // from the first paint
    return TRUE;
}

void CUpdaterDlg::AppendAboutEntry()
{
    const HMENU menu = GetSystemMenu(Window(), FALSE);
    const char* entry = LoadResourceString(kStringAboutEntry);
    if (menu == nullptr || entry[0] == '\0') {
        return;
    }
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kCommandAbout, entry);
}

void CUpdaterDlg::CreateProgress()
{
    const RECT bar = DialogRect(Window(), kProgressArea);
    m_progress = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, bar.left, bar.top,
                                 bar.right - bar.left, bar.bottom - bar.top, Window(), nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    const RECT text = DialogRect(Window(), kProgressTextArea);
    m_progressText =
        CreateWindowExA(0, "STATIC", "", WS_CHILD | SS_CENTER | SS_NOPREFIX, text.left, text.top,
                        text.right - text.left, text.bottom - text.top, Window(),
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kProgressTextId)),
                        GetModuleHandleA(nullptr), nullptr);
    SendMessageA(m_progressText, WM_SETFONT, SendMessageA(Window(), WM_GETFONT, 0, 0), FALSE);
    SendMessageA(m_progress, PBM_SETRANGE32, 0, kWholeRoadPermille);

    // What went wrong and what to do, under the status line; placed by LayOutStatusGroup.
    m_statusDetail =
        CreateWindowExA(0, "STATIC", "", WS_CHILD | SS_CENTER | SS_NOPREFIX | SS_NOTIFY, 0, 0, 0, 0,
                        Window(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusDetailId)),
                        GetModuleHandleA(nullptr), nullptr);
    SendMessageA(m_statusDetail, WM_SETFONT, SendMessageA(Window(), WM_GETFONT, 0, 0), FALSE);
    // The demonstration image's warning, between the group and the button.
    m_demonstration = std::make_unique<CDemonstrationBanner>(Window(), true);
    m_statusGroupArea = PlaceOf(Window(), m_statusGroup);
    m_updateArea = PlaceOf(Window(), GetDlgItem(kControlUpdate));
    RECT client{};
    GetClientRect(Window(), &client);
    m_bottomMargin = client.bottom - m_updateArea.bottom;

    // The detail's whole text also shows when the pointer rests on the status line or on the
    // detail line: a static control takes the mouse only with SS_NOTIFY.
    SetWindowLongA(m_statusLine, GWL_STYLE, GetWindowLongA(m_statusLine, GWL_STYLE) | SS_NOTIFY);
    m_tip = std::make_unique<CToolTip>(Window());
}

void CUpdaterDlg::ShowStatusDetail(const std::string& text)
{
    m_detailText = text;
    SetWindowTextA(m_statusDetail, text.c_str());
    m_tip->SetTip(m_statusLine, text);
    m_tip->SetTip(m_statusDetail, text);
    ShowWindow(m_statusDetail, text.empty() ? SW_HIDE : SW_SHOWNA);
    LayOutStatusGroup();
}

void CUpdaterDlg::ShowDemonstrationBanner(bool shown)
{
    const HWND line = m_demonstration->Window();
    if (line != nullptr && shown != IsShown(line)) {
        ShowWindow(line, shown ? SW_SHOWNA : SW_HIDE);
        LayOutStatusGroup();
    }
}

// The picture gives way to the bar and to the detail line. The detail line takes what room it
// needs: the group grows, and the demonstration line, the button and the window's edge move
// down with it. Only what moved is painted again: a whole erase would show the window blank
// for a frame (when the bar first shows, nothing but the picture's place changes).
void CUpdaterDlg::LayOutStatusGroup()
{
    const bool detailed = IsShown(m_statusDetail);
    const bool progressing = IsShown(m_progress);
    if (m_statusPicture != nullptr) {
        ShowWindow(m_statusPicture, detailed || progressing ? SW_HIDE : SW_SHOWNA);
    }
    RECT group = m_statusGroupArea;
    if (detailed) {
        const RECT line = PlaceOf(Window(), m_statusLine);
        const RECT above = progressing ? PlaceOf(Window(), m_progressText) : line;
        const int width = line.right - line.left;
        const int top = above.bottom + DialogHeight(Window(), kDetailGap);
        const int height = WrappedTextHeight(m_statusDetail, m_detailText, width);
        SetWindowPos(m_statusDetail, nullptr, line.left, top, width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        const int detailBottom = top + height + DialogHeight(Window(), kDetailBottomMargin);
        group.bottom = std::max<LONG>(group.bottom, detailBottom);
    }
    const RECT groupBefore = PlaceOf(Window(), m_statusGroup);
    SetWindowPos(m_statusGroup, nullptr, group.left, group.top, group.right - group.left,
                 group.bottom - group.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (!EqualRect(&groupBefore, &group)) {
        // A group box draws only its frame: the parent repaints the frame's old place.
        RECT both{};
        UnionRect(&both, &groupBefore, &group);
        InvalidateRect(Window(), &both, TRUE);
    }
    const int gap = m_updateArea.top - m_statusGroupArea.bottom;
    int aboveButton = group.bottom;
    if (DemonstrationBanner() != nullptr && IsShown(DemonstrationBanner())) {
        aboveButton =
            m_demonstration->Place(group.left, aboveButton + gap, group.right - group.left);
    }
    const HWND update = GetDlgItem(kControlUpdate);
    const int updateTop = aboveButton + gap;
    SetWindowPos(update, nullptr, m_updateArea.left, updateTop, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    // The client area ends the template's margin below the button.
    RECT client{};
    GetClientRect(Window(), &client);
    const int wanted = updateTop + (m_updateArea.bottom - m_updateArea.top) + m_bottomMargin;
    RECT frame{};
    GetWindowRect(Window(), &frame);
    if (wanted != client.bottom) {
        SetWindowPos(Window(), nullptr, 0, 0, frame.right - frame.left,
                     frame.bottom - frame.top + wanted - client.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

bool CUpdaterDlg::LoadSettings()
{
    const SSettingsLoad load = LoadWindowSettings(LoadResourceString(kStringSettingsFile));
    m_settingsRead = load.read;
    if (load.box) {
        ShowMessageBox(Window(), load.box->text, load.box->style, load.box->title);
    }
    m_portName = load.portName;
    return m_settingsRead.found;
}

bool CUpdaterDlg::SaveSettings()
{
    const char* fileName = LoadResourceString(kStringSettingsFile);
    const SSettingsSave save = SaveWindowSettings(m_settingsRead, m_portChosen, fileName,
                                                  FullPathOf(fileName), m_portName);
    if (save.box) {
        ShowMessageBox(Window(), save.box->text, save.box->style, save.box->title);
    }
    return save.written;
}

bool CUpdaterDlg::OnSysCommand(unsigned command)
{
    if ((command & kCommandMask) != kCommandAbout) {
        return false;
    }
    CAboutDlg about;
    about.DoModal(Window());
    return true;
}

void CUpdaterDlg::OnComSettings()
{
    CPortSettingsDlg settings(m_lines);
    settings.m_portName = m_portName;
    if (settings.DoModal(Window()) == IDOK) {
        m_portName = settings.GetPortName();
        m_portChosen = true;
    }
}

void CUpdaterDlg::OnCommand(int id, int notification)
{
    // During a press the window takes no input; the close box and Escape come here too, and
    // what would close the window says why it does not.
    if (IsPressRunning()) {
        if (id == IDOK || id == IDCANCEL) {
            RefuseClose();
        }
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

void CUpdaterDlg::OnOK()
{
    SaveSettings();
    EndDialog(IDOK);
}

void CUpdaterDlg::RefuseClose()
{
    ShowStatusDetail(kCloseRefusedText);
}

void CUpdaterDlg::OnUpdate()
{
    if (IsPressRunning()) {
        return;
    }
    m_record.Start();
    m_road.Start();
    ShowWindow(m_progress, SW_HIDE);
    ShowWindow(m_progressText, SW_HIDE);
    ShowDemonstrationBanner(false);
    // The adapter's latency note comes from the press once it has chosen its road (kNotice), and
    // stays while the road runs: why it runs slower than it might.
    ShowStatusDetail("");
    // Logging off or shutting down now could leave the programmer without working firmware.
    ShutdownBlockReasonCreate(Window(), kShutdownBlockReason);

    const HWND window = Window();
    m_press = std::make_unique<CPressWorker>(
        [window] { PostMessageA(window, kMessagePressWaiting, 0, 0); });
    m_press->Start(m_portName);
}

void CUpdaterDlg::ShowPressEvents()
{
    if (m_press == nullptr) {
        return;
    }
    // The press does not wait for the window to draw: of a run of progress reports that came
    // meanwhile only the last is drawn, so the window keeps answering whatever the line's pace.
    const std::deque<SPressEvent> events = m_press->TakeEvents();
    for (auto event = events.begin(); event != events.end(); ++event) {
        switch (event->kind) {
        case SPressEvent::EKind::kStatus:
            SetWindowTextA(m_statusLine, event->text.c_str());
            m_record.NoteStatus(event->text);
            break;
        case SPressEvent::EKind::kBox: {
            // Last of its batch. Its own message loop may come back here, with nothing to take.
            // A box during the press stands beside what the line under the status line says
            // (the adapter's latency note before the socket road's question), not over it.
            std::optional<CKeptClear> clear;
            if (IsShown(m_statusDetail)) {
                RECT detail{};
                GetWindowRect(m_statusDetail, &detail);
                clear.emplace(detail);
            }
            const int answer = ShowMessageBox(Window(), event->text, event->style);
            m_record.NoteBox(event->text, event->style, answer);
            if (m_press != nullptr) {
                m_press->Answer(answer);
            }
            break;
        }
        case SPressEvent::EKind::kProgress:
            if (std::next(event) == events.end() ||
                std::next(event)->kind != SPressEvent::EKind::kProgress) {
                ShowProgress(event->progress);
            }
            break;
        case SPressEvent::EKind::kNotice:
            ShowStatusDetail(event->text);
            break;
        case SPressEvent::EKind::kEnded:
            EndPress(event->outcome);
            break;
        }
    }
}

void CUpdaterDlg::EndPress(const SPressOutcome& outcome)
{
    m_press.reset();
    ShutdownBlockReasonDestroy(Window());
    if (outcome.upgraded && IsShown(m_progress)) {
        // The bar stays at its end and says the road completed, until the next press.
        SendMessageA(m_progress, PBM_SETPOS, kWholeRoadPermille, 0);
        SetWindowTextA(m_progressText, kRoadCompletedBarText);
    } else {
        ShowWindow(m_progress, SW_HIDE);
        ShowWindow(m_progressText, SW_HIDE);
    }
    m_road.Start();
    ShowDemonstrationBanner(true);
    ShowStatusDetail(m_record.Detail(m_portName, outcome));
}

void CUpdaterDlg::ShowProgress(const SProgress& progress)
{
    const SRoadBar bar = m_road.Report(progress, CRoadProgress::CClock::now());
    SendMessageA(m_progress, PBM_SETPOS, static_cast<WPARAM>(bar.permille), 0);
    SetWindowTextA(m_progressText, bar.Text().c_str());
    if (!IsShown(m_progress)) {
        ShowWindow(m_progress, SW_SHOWNA);
        ShowWindow(m_progressText, SW_SHOWNA);
        LayOutStatusGroup();
    }
}

void CUpdaterDlg::PaintMinimised()
{
    PAINTSTRUCT paint{};
    const HDC context = BeginPaint(Window(), &paint);
    SendMessageA(Window(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(context), 0);
    RECT client{};
    GetClientRect(Window(), &client);
    const POINT at =
        MinimisedIconPosition(client.right - client.left, client.bottom - client.top,
                              GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    DrawIcon(context, at.x, at.y, m_icon);
    EndPaint(Window(), &paint);
}

bool CUpdaterDlg::OnMessage(UINT message, WPARAM wParam, LPARAM, INT_PTR* result)
{
    switch (message) {
    case WM_SYSCOMMAND:
        if (IsPressRunning() && (wParam & kCommandMask) == SC_CLOSE) {
            RefuseClose();   // the close box and Alt+F4
            return true;
        }
        if (IsPressRunning() && (wParam & kCommandMask) == kCommandAbout) {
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
    case WM_DESTROY:
        ClearAccessibleName(GetDlgItem(kControlUpdate));
        // No one can show the press any more: it stops, and its boxes get No.
        if (m_press != nullptr) {
            m_press->Abandon();
        }
        return false;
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
            ShowMessageBox(Window(),
                           kHelpText + FullPathOf(LoadResourceString(kStringSettingsFile)) +
                               kHelpTextEnd,
                           MB_OK | MB_ICONASTERISK);
        }
        return true;
    case kMessagePressWaiting:
        ShowPressEvents();
        return true;
    default:
        return false;
    }
}
