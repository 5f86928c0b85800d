#include "shell/win32/station_row_view.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "services/road_progress.h"
#include "services/station_words.h"
#include "services/window_texts.h"
#include "shell/win32/accessible_name.h"
#include "shell/win32/window_class.h"

namespace {

constexpr char kRowClass[] = "KorvelStationRow";
// Dialog units.
constexpr int kMargin = 4, kLineGap = 2, kButtonWidth = 36, kButtonHeight = 14, kButtonGap = 3;
constexpr int kRoadWidth = 72, kBarWidth = 80, kBarHeight = 8;
// Past IDOK and IDCANCEL, which the keyboard's Enter and Escape stand for.
constexpr int kIdYes = 11, kIdNo = 12, kIdStop = 13, kIdUpdate = 14;

// The words before a road's result, by how it ended: a check completes with an answer.
const char* ResultWord(const SStationRow& row)
{
    switch (row.result) {
    case ERoadResult::kCompleted:
        return row.check ? "Checked: " : "Completed: ";
    case ERoadResult::kFailed:
        return row.check ? "No answer: " : "Failed: ";
    case ERoadResult::kStopped:
        return "Stopped: ";
    }
    return "";
}

void SetText(HWND control, std::string* kept, const std::string& text)
{
    if (*kept != text) {
        *kept = text;
        SetWindowTextA(control, text.c_str());
    }
}

void ShowControl(HWND control, bool shown)
{
    ShowWindow(control, shown ? SW_SHOWNA : SW_HIDE);
}

}   // namespace

CStationRowView::CStationRowView(HWND panel, HFONT font, HFONT bold, SFontUnits units,
                                 std::size_t rowId, CCommand command)
    : m_font(font), m_bold(bold), m_units(units), m_rowId(rowId), m_command(std::move(command))
{
    RegisterPlainWindowClass(kRowClass);
    m_window = CreateWindowExA(WS_EX_CONTROLPARENT, kRowClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 0,
                               0, panel, nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RowProc));
    m_label = AddText(true);
    m_road = AddText(false);
    m_bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, 0, 0, 0, 0, m_window, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    SendMessageA(m_bar, PBM_SETRANGE32, 0, kWholeRoadPermille);
    m_progress = AddText(false);
    m_status = AddText(false);
    m_note = AddText(false);
    m_detail = AddText(false);
    // In tab order: the question's answers first, then what stops or starts the road.
    m_yes = AddButton("Yes", kIdYes);
    m_no = AddButton("No", kIdNo);
    m_stop = AddButton("Stop", kIdStop);
    m_update = AddButton("Update", kIdUpdate);
    ShowControl(m_label, true);
    ShowControl(m_status, true);
    ShowControl(m_stop, true);
    ShowControl(m_update, true);
}

CStationRowView::~CStationRowView()
{
    for (const HWND button : {m_yes, m_no, m_stop, m_update}) {
        ClearAccessibleName(button);
    }
    ClearAccessibleName(m_window);
    if (IsWindow(m_window)) {
        SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
}

HWND CStationRowView::AddText(bool bold)
{
    const HWND text = CreateWindowExA(0, "STATIC", "", WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0,
                                      m_window, nullptr, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(text, WM_SETFONT, reinterpret_cast<WPARAM>(bold ? m_bold : m_font), FALSE);
    return text;
}

HWND CStationRowView::AddButton(const char* text, int id)
{
    const HWND button = CreateWindowExA(
        0, "BUTTON", text, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY, 0, 0, 0, 0, m_window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    return button;
}

void CStationRowView::Show(const SStationRow& row)
{
    const bool named = m_labelText != row.label;
    SetText(m_label, &m_labelText, row.label.empty() ? row.port : row.label);
    if (named) {
        // Every row has its Yes, No, Stop and Update: a screen reader says whose.
        SetAccessibleName(m_window, m_labelText.c_str());
        SetAccessibleName(m_yes, ("Yes, " + row.port).c_str());
        SetAccessibleName(m_no, ("No, " + row.port).c_str());
        SetAccessibleName(m_stop, ("Stop " + row.port).c_str());
        SetAccessibleName(m_update, ("Update " + row.port).c_str());
    }
    m_row = row;

    // "bootloader road", "socket road"; a check is no road.
    std::string road = StationRoadText(row.road, row.check);
    if (!road.empty() && !row.check)
        road += " road";
    if (row.state == ERowState::kEnded && !road.empty()) {
        road += ", " + StationElapsedText(row.elapsed);
    }
    SetText(m_road, &m_roadText, road);

    const bool completed =
        row.state == ERowState::kEnded && row.result == ERoadResult::kCompleted && !row.check;
    m_barShown = row.percent >= 0 && (row.state != ERowState::kEnded || completed);
    std::string progress = StationProgressText(row.phase, row.percent, row.left);
    if (completed && m_barShown) {
        progress = kRoadCompletedBarText;
    }
    if (m_barShown) {
        SendMessageA(m_bar, PBM_SETPOS,
                     completed ? kWholeRoadPermille : row.percent * kPermillePerPercent, 0);
    }
    SetText(m_progress, &m_progressText, m_barShown ? progress : std::string());

    std::string status;
    switch (row.state) {
    case ERowState::kListed:
        status = kStationListedText;
        break;
    case ERowState::kRunning:
        status = row.status.empty() ? kStationStartingText : row.status;
        break;
    case ERowState::kAsking:
        status = row.question;
        break;
    case ERowState::kStopping:
        status = kStationStoppingText;
        break;
    case ERowState::kEnded:
        // The station's result text holds the lettered box where the road broke.
        status = ResultWord(row) + row.resultText;
        break;
    }
    SetText(m_status, &m_statusText, status);
    SetText(m_note, &m_noteText, row.note);
    SetText(m_detail, &m_detailText, row.state == ERowState::kEnded ? row.detail : std::string());

    const bool asking = row.state == ERowState::kAsking;
    const bool running = row.state == ERowState::kRunning || asking;
    // A button that goes while it has the focus leaves the keyboard nowhere: the focus moves on.
    const HWND focus = GetFocus();
    if (!asking && (focus == m_yes || focus == m_no)) {
        SetFocus(m_stop);
    }
    ShowControl(m_yes, asking);
    ShowControl(m_no, asking);
    EnableWindow(m_stop, running);
    EnableWindow(m_update, row.state == ERowState::kListed || row.state == ERowState::kEnded);
    if (asking && !IsWindowEnabled(m_stop) && focus == m_stop) {
        SetFocus(m_yes);
    }
}

bool CStationRowView::IsBusy() const
{
    return m_row.state == ERowState::kRunning || m_row.state == ERowState::kAsking ||
           m_row.state == ERowState::kStopping;
}

int CStationRowView::TextWidth(int width) const
{
    const int buttons = 2 * m_units.X(kButtonWidth) + m_units.X(kButtonGap);
    return std::max(m_units.X(40), width - 3 * m_units.X(kMargin) - buttons);
}

CStationRowView::SRoadStrip CStationRowView::RoadStrip(int textWidth) const
{
    // The road, the bar and the progress text side by side; where the text does not fit
    // beside the bar (a narrow window at a high DPI) it goes on a line of its own below them.
    SRoadStrip line;
    line.roadWidth = std::min(textWidth, m_units.X(kRoadWidth));
    line.barWidth = std::min(m_units.X(kBarWidth), textWidth - line.roadWidth);
    line.roadHeight = TextSize(m_font, m_roadText, line.roadWidth).cy;
    const int top = std::max(line.roadHeight, m_units.Y(kBarHeight));
    line.progressOffset = line.roadWidth + line.barWidth + m_units.X(kButtonGap);
    line.progressWidth = textWidth - line.progressOffset;
    if (TextSize(m_font, m_progressText, 0).cx > line.progressWidth) {
        line.progressOffset = 0;
        line.progressTop = top + m_units.Y(kLineGap);
        line.progressWidth = textWidth;
    }
    line.progressHeight = TextSize(m_font, m_progressText, line.progressWidth).cy;
    line.height = std::max(top, m_barShown ? line.progressTop + line.progressHeight : 0);
    return line;
}

int CStationRowView::Height(int width) const
{
    const int textWidth = TextWidth(width);
    const int gap = m_units.Y(kLineGap);
    int height = m_units.Y(kMargin) + TextSize(m_bold, m_labelText, textWidth).cy;
    if (!m_roadText.empty() || m_barShown) {
        height += gap + RoadStrip(textWidth).height;
    }
    for (const std::string* text : {&m_statusText, &m_noteText, &m_detailText}) {
        if (!text->empty()) {
            height += gap + TextSize(m_font, *text, textWidth).cy;
        }
    }
    const int buttons = 2 * m_units.Y(kButtonHeight) + m_units.Y(kButtonGap);
    return std::max(height, m_units.Y(kMargin) + buttons) + m_units.Y(kMargin);
}

void CStationRowView::Place(int top, int width)
{
    SetWindowPos(m_window, nullptr, 0, top, width, Height(width), SWP_NOZORDER | SWP_NOACTIVATE);
    const int left = m_units.X(kMargin);
    const int textWidth = TextWidth(width);
    const int gap = m_units.Y(kLineGap);
    const auto put = [](HWND control, int x, int y, int w, int h) {
        SetWindowPos(control, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    int y = m_units.Y(kMargin);
    const int labelHeight = TextSize(m_bold, m_labelText, textWidth).cy;
    put(m_label, left, y, textWidth, labelHeight);
    y += labelHeight;

    const bool roadLine = !m_roadText.empty() || m_barShown;
    ShowControl(m_road, roadLine);
    ShowControl(m_bar, m_barShown);
    ShowControl(m_progress, m_barShown);
    if (roadLine) {
        y += gap;
        const SRoadStrip line = RoadStrip(textWidth);
        put(m_road, left, y, line.roadWidth, line.roadHeight);
        put(m_bar, left + line.roadWidth, y + (line.roadHeight - m_units.Y(kBarHeight)) / 2,
            line.barWidth, m_units.Y(kBarHeight));
        put(m_progress, left + line.progressOffset, y + line.progressTop, line.progressWidth,
            line.progressHeight);
        y += line.height;
    }
    for (const auto& [control, text] :
         {std::pair{m_status, &m_statusText}, std::pair{m_note, &m_noteText},
          std::pair{m_detail, &m_detailText}}) {
        ShowControl(control, !text->empty());
        if (text->empty()) {
            continue;
        }
        y += gap;
        const int height = TextSize(m_font, *text, textWidth).cy;
        put(control, left, y, textWidth, height);
        y += height;
    }

    const int buttonWidth = m_units.X(kButtonWidth), buttonHeight = m_units.Y(kButtonHeight);
    const int first = width - m_units.X(kMargin) - 2 * buttonWidth - m_units.X(kButtonGap);
    const int second = first + buttonWidth + m_units.X(kButtonGap);
    const int top1 = m_units.Y(kMargin), top2 = top1 + buttonHeight + m_units.Y(kButtonGap);
    put(m_yes, first, top1, buttonWidth, buttonHeight);
    put(m_no, second, top1, buttonWidth, buttonHeight);
    put(m_stop, first, top2, buttonWidth, buttonHeight);
    put(m_update, second, top2, buttonWidth, buttonHeight);
    InvalidateRect(m_window, nullptr, TRUE);
}

LRESULT CALLBACK CStationRowView::RowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* row = reinterpret_cast<CStationRowView*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_COMMAND:
        if (row == nullptr) {
            break;
        }
        if (HIWORD(wParam) == BN_SETFOCUS) {
            SendMessageA(GetParent(window), kMessageRowFocused, 0,
                         reinterpret_cast<LPARAM>(window));
        } else if (HIWORD(wParam) == BN_CLICKED) {
            static constexpr ERowCommand kCommands[] = {ERowCommand::kYes, ERowCommand::kNo,
                                                        ERowCommand::kStop, ERowCommand::kUpdate};
            const int id = LOWORD(wParam);
            if (id >= kIdYes && id <= kIdUpdate) {
                row->m_command(row->m_rowId, kCommands[id - kIdYes]);
            }
        }
        return 0;
    case WM_PAINT: {
        // A line between one row and the next.
        PAINTSTRUCT paint{};
        const HDC context = BeginPaint(window, &paint);
        RECT client{};
        GetClientRect(window, &client);
        DrawEdge(context, &client, EDGE_ETCHED, BF_BOTTOM);
        EndPaint(window, &paint);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
