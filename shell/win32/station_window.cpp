#include "shell/win32/station_window.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "resources/resource_ids.h"
#include "services/station_words.h"
#include "services/window_texts.h"
#include "shell/win32/accessible_name.h"
#include "shell/win32/station_poster.h"
#include "shell/win32/window_class.h"

namespace {

constexpr char kWindowClass[] = "KorvelStationWindow";
constexpr int kIdUpdateAll = 101, kIdStopAll = 102, kIdCheck = 103, kIdWatch = 104;
constexpr char kWatchText[] = "Watch: update each programmer plugged in";
// Dialog units.
constexpr int kMargin = 7, kButtonWidth = 50, kButtonHeight = 14, kButtonGap = 4, kLineGap = 3;
constexpr int kTextHeight = 8;
constexpr int kWidth = 400;        // the window's first width
constexpr int kRowsHeight = 180;   // the panel's first height: about four rows
constexpr int kLeastRowsHeight = 60;
// What the stop says in the rows and the report when it came from this window.
constexpr char kStopAllHow[] = "Stop all";

void Put(HWND control, int x, int y, int width, int height)
{
    SetWindowPos(control, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

}   // namespace

std::string RoadProgramBesideThisOne()
{
    // The program's own path may be longer than MAX_PATH: grow until it fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) {
            return "korvel-update.exe";
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t folderEnd = path.find_last_of(L"\\/");
    const std::wstring road =
        (folderEnd == std::wstring::npos ? std::wstring() : path.substr(0, folderEnd + 1)) +
        L"korvel-update.exe";
    // The station starts its roads by the system's single-byte calls, which read the code page.
    const int size = WideCharToMultiByte(CP_ACP, 0, road.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(std::max(size, 1)), '\0');
    WideCharToMultiByte(CP_ACP, 0, road.c_str(), -1, text.data(), size, nullptr, nullptr);
    text.resize(std::char_traits<char>::length(text.c_str()));
    return text;
}

CStationWindow::CStationWindow(SStationOptions options) : m_options(std::move(options))
{
    m_options.stayOpen = true;
    if (m_options.roadProgram.empty()) {
        m_options.roadProgram = RoadProgramBesideThisOne();
    }
    m_font = CreateDialogFont(false);
    m_bold = CreateDialogFont(true);
    m_units = FontUnitsOf(m_font);
    m_icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kIconMain));
}

CStationWindow::~CStationWindow()
{
    if (m_thread.joinable()) {
        m_station->StopAll("the window's close");
        m_station->Finish();
        m_thread.join();
    }
    if (IsWindow(m_window)) {
        DestroyWindow(m_window);
    }
    m_station.reset();
    m_rows.reset();
    m_demonstration.reset();
    DeleteObject(m_font);
    DeleteObject(m_bold);
}

HWND CStationWindow::Create(bool withStation)
{
    RegisterPlainWindowClass(kWindowClass, m_icon);
    const RECT work = [] {
        RECT area{};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
        return area;
    }();
    m_window = CreateWindowExA(WS_EX_CONTROLPARENT | WS_EX_APPWINDOW, kWindowClass,
                               StationWindowTitle().c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                               CW_USEDEFAULT, CW_USEDEFAULT, 100, 100, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc));
    SendMessageA(m_window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    SendMessageA(m_window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
    CreateControls();

    // First size: the bar, about four rows and the lines below, within the screen.
    const int demonstration =
        m_demonstration->Window() == nullptr
            ? 0
            : m_demonstration->Place(0, 0, m_units.X(kWidth - 2 * kMargin)) + m_units.Y(kLineGap);
    RECT frame{0, 0, m_units.X(kWidth),
               m_units.Y(2 * kMargin + kButtonHeight + 2 * kLineGap + 3 * (kTextHeight + kLineGap) +
                         kRowsHeight) +
                   demonstration};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_CONTROLPARENT | WS_EX_APPWINDOW);
    const int width = std::min<int>(frame.right - frame.left, work.right - work.left);
    const int height = std::min<int>(frame.bottom - frame.top, work.bottom - work.top);
    SetWindowPos(m_window, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    LayOut();
    ShowWindow(m_window, SW_SHOW);
    SetFocus(m_updateAll);

    if (withStation) {
        m_poster = std::make_unique<CStationPoster>(m_window);
        m_station = std::make_unique<CStation>(m_options, m_poster.get());
        m_rowsToCome = !m_options.ports.empty();
        m_thread = std::thread([this] { m_exitStatus = m_station->Run(); });
        if (m_options.ports.empty() && !m_options.allPorts) {
            m_station->ListPorts();   // a person chooses: Update all, or a row's Update
        }
    }
    return m_window;
}

HWND CStationWindow::AddButton(const char* text, int id, DWORD style)
{
    const HWND button = CreateWindowExA(
        0, "BUTTON", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0, 0, 0, 0, m_window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    return button;
}

HWND CStationWindow::AddText(const char* text)
{
    const HWND line =
        CreateWindowExA(0, "STATIC", text, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0,
                        0, m_window, nullptr, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(line, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    return line;
}

void CStationWindow::CreateControls()
{
    m_updateAll = AddButton("Update all", kIdUpdateAll, BS_PUSHBUTTON);
    m_stopAll = AddButton("Stop all", kIdStopAll, BS_PUSHBUTTON);
    m_check = AddButton("Check", kIdCheck, BS_PUSHBUTTON);
    m_watch = AddButton(kWatchText, kIdWatch, BS_AUTOCHECKBOX);
    SendMessageA(m_watch, BM_SETCHECK, m_options.watch ? BST_CHECKED : BST_UNCHECKED, 0);
    m_demonstration = std::make_unique<CDemonstrationBanner>(m_window, false);
    if (m_demonstration->Window() != nullptr) {
        ShowWindow(m_demonstration->Window(), SW_SHOWNA);
    }
    // The label stands before the list, so a screen reader names the list by it.
    m_rowsLabel = AddText(kStationRowsLabel);
    m_rows = std::make_unique<CStationRowsPanel>(
        m_window, m_font, m_bold, m_units,
        [this](std::size_t rowId, ERowCommand command) { OnRowCommand(rowId, command); });
    SetAccessibleName(m_rows->Window(), kStationRowsLabel);
    m_summary = AddText("");
    m_message = AddText("");
    ShowWindow(m_message, SW_HIDE);   // until the station has something to say
    EnableWindow(m_stopAll, FALSE);   // until a road runs
}

void CStationWindow::LayOut()
{
    RECT client{};
    GetClientRect(m_window, &client);
    const int left = m_units.X(kMargin);
    const int width = std::max(0, static_cast<int>(client.right) - 2 * left);
    const int gap = m_units.Y(kLineGap);
    int y = m_units.Y(kMargin);
    int x = left;
    for (const HWND button : {m_updateAll, m_stopAll, m_check}) {
        Put(button, x, y, m_units.X(kButtonWidth), m_units.Y(kButtonHeight));
        x += m_units.X(kButtonWidth + kButtonGap);
    }
    // The box and its words: the box's own width is about a line's height.
    const int watchWidth = TextSize(m_font, kWatchText, 0).cx + m_units.X(16);
    // A narrow window (a small screen at a high DPI) has the box on a line of its own.
    if (x + watchWidth > left + width) {
        x = left;
        y += m_units.Y(kButtonHeight) + gap;
    }
    Put(m_watch, x, y, std::min(watchWidth, width), m_units.Y(kButtonHeight));
    y += m_units.Y(kButtonHeight) + gap * 2;
    if (m_demonstration->Window() != nullptr) {
        y = m_demonstration->Place(left, y, width) + gap;
    }
    const int textHeight = TextSize(m_font, kStationRowsLabel, 0).cy;
    Put(m_rowsLabel, left, y, width, textHeight);
    y += textHeight + gap;

    const int messageHeight =
        m_messageText.empty() ? 0 : TextSize(m_font, m_messageText, width).cy + gap;
    const int below = gap + textHeight + messageHeight + m_units.Y(kMargin);
    const int rowsHeight =
        std::max(m_units.Y(kLeastRowsHeight), static_cast<int>(client.bottom) - y - below);
    Put(m_rows->Window(), left, y, width, rowsHeight);
    y += rowsHeight + gap;
    Put(m_summary, left, y, width, textHeight);
    y += textHeight + gap;
    Put(m_message, left, y, width, std::max(0, messageHeight - gap));
    InvalidateRect(m_window, nullptr, TRUE);
}

int CStationWindow::Run()
{
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        // Tab, Shift+Tab, the arrows and Escape, as in a dialog.
        if (IsWindow(m_window) && IsDialogMessageA(m_window, &message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return m_exitStatus;
}

void CStationWindow::ShowRow(const SStationRow& row)
{
    const HWND focus = GetFocus();
    m_rows->Show(row);
    EnableWindow(m_stopAll, m_rows->AnyBusy() && !m_stationEnded);
    // A button disabled while it had the focus leaves the keyboard nowhere.
    if (focus != nullptr && GetFocus() == nullptr && GetActiveWindow() == m_window) {
        SetFocus(IsWindowEnabled(m_updateAll) ? m_updateAll : m_rows->Window());
    }
}

void CStationWindow::ShowMessage(const std::string& text)
{
    // The demonstration line stands above the rows for as long as the window does.
    if (text == kDemonstrationImageText) {
        return;
    }
    m_messageText = text;
    SetWindowTextA(m_message, text.c_str());
    ShowWindow(m_message, text.empty() ? SW_HIDE : SW_SHOWNA);
    LayOut();
}

void CStationWindow::ShowSummary(const std::string& text)
{
    SetWindowTextA(m_summary, text.c_str());
}

void CStationWindow::RequestClose()
{
    if (m_stationEnded) {
        DestroyWindow(m_window);
        return;
    }
    if (m_rows->AnyBusy() || m_rowsToCome) {
        ShowMessage(kStationCloseRefusedText);
        return;
    }
    if (!m_thread.joinable()) {
        DestroyWindow(m_window);
        return;
    }
    // The station ends once nothing runs; the window goes when it has said so.
    m_closing = true;
    EnableCommands(false);
    m_station->Finish();
}

void CStationWindow::EnableCommands(bool enabled)
{
    for (const HWND button : {m_updateAll, m_stopAll, m_check, m_watch}) {
        EnableWindow(button, enabled);
    }
}

bool CStationWindow::TakesCommands() const
{
    return m_station != nullptr && !m_closing && !m_stationEnded;
}

void CStationWindow::ShowNews()
{
    if (m_poster == nullptr) {
        return;
    }
    SStationNews news = m_poster->TakeNews();
    for (const SStationRow& row : news.rows) {
        ShowRow(row);
        if (row.state != ERowState::kListed) {
            m_rowsToCome = false;   // its road has begun: AnyBusy says the rest
        }
    }
    if (news.finished) {
        m_rowsToCome = false;
    }
    for (const std::string& text : news.messages) {
        ShowMessage(text);
    }
    if (news.summary) {
        ShowSummary(news.summary->Text());
    }
    if (news.finished) {
        OnFinished();
    }
}

void CStationWindow::OnFinished()
{
    if (m_thread.joinable()) {
        m_thread.join();   // Run has returned: the thread is at its end
    }
    m_stationEnded = true;
    if (m_closing) {
        DestroyWindow(m_window);
        return;
    }
    // It ended by itself (the report could not be written, say): what it said stays to be
    // read, and a close then ends the window.
    EnableCommands(false);
}

void CStationWindow::OnCommand(int id, int notification)
{
    if (id == IDCANCEL) {
        RequestClose();   // Escape
        return;
    }
    const bool stopAll = id == kIdStopAll && m_station != nullptr && !m_stationEnded;
    if (notification != BN_CLICKED || !(TakesCommands() || stopAll)) {
        return;
    }
    switch (id) {
    case kIdUpdateAll:
        m_station->UpdateAll();
        break;
    case kIdStopAll:
        m_station->StopAll(kStopAllHow);
        break;
    case kIdCheck:
        m_station->CheckAll();
        break;
    case kIdWatch:
        m_station->SetWatch(SendMessageA(m_watch, BM_GETCHECK, 0, 0) == BST_CHECKED);
        break;
    default:
        break;
    }
}

void CStationWindow::OnRowCommand(std::size_t rowId, ERowCommand command)
{
    // A road that started as the window began to close can still be stopped.
    const bool stop = command == ERowCommand::kStop;
    if (!TakesCommands() && !(stop && m_station != nullptr && !m_stationEnded)) {
        return;
    }
    switch (command) {
    case ERowCommand::kYes:
    case ERowCommand::kNo:
        m_station->Answer(rowId, command == ERowCommand::kYes);
        break;
    case ERowCommand::kStop:
        m_station->Stop(rowId);
        break;
    case ERowCommand::kUpdate:
        m_station->Update(rowId);
        break;
    }
}

LRESULT CStationWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_SIZE:
        LayOut();
        return 0;
    case WM_GETMINMAXINFO: {
        // The buttons and a row stay whole; the Watch box goes below the buttons when it must.
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        RECT least{0, 0, m_units.X(2 * kMargin + 3 * (kButtonWidth + kButtonGap)),
                   m_units.Y(2 * kMargin + kButtonHeight + kLeastRowsHeight + 4 * kTextHeight)};
        AdjustWindowRectEx(&least, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_CONTROLPARENT);
        limits->ptMinTrackSize = POINT{least.right - least.left, least.bottom - least.top};
        return 0;
    }
    case WM_ACTIVATE:
        // As a dialog does: the keyboard comes back to the control that had it, or to the
        // first button, never to nothing (a button disabled while it had the focus).
        if (LOWORD(wParam) == WA_INACTIVE) {
            m_lastFocus = GetFocus();
        } else {
            const HWND focus = IsWindow(m_lastFocus) && IsWindowEnabled(m_lastFocus) &&
                                       IsWindowVisible(m_lastFocus)
                                   ? m_lastFocus
                                   : m_updateAll;
            SetFocus(IsWindowEnabled(focus) ? focus : m_rows->Window());
        }
        return 0;
    case WM_GETFONT:
        // What the demonstration line makes its bold from, as a dialog would answer.
        return reinterpret_cast<LRESULT>(m_font);
    case WM_CLOSE:
        RequestClose();
        return 0;
    case WM_QUERYENDSESSION:
        return m_rows->AnyBusy() ? FALSE : TRUE;
    case WM_DESTROY:
        ClearAccessibleName(m_rows->Window());
        PostQuitMessage(0);
        return 0;
    case kMessageStationNews:
        ShowNews();
        return 0;
    default:
        return DefWindowProcA(m_window, message, wParam, lParam);
    }
}

LRESULT CALLBACK CStationWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<CStationWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self == nullptr || self->m_window != window) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    return self->OnMessage(message, wParam, lParam);
}
