// The station window under Wine: a row a programmer, drawn whole and apart at any number of
// rows and any DPI, its buttons reached by Tab and named for screen readers; and a real
// station in it against korvel-sim, whose socket road asks its question on its own row.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "serial/com_port.h"
#include "services/open_failure_words.h"
#include "services/station_words.h"
#include "services/window_texts.h"
#include "shell/win32/font_units.h"
#include "shell/win32/station_window.h"
#include "shell/win32/windows_api.h"
#include "tests/windows/window_tools.h"

namespace {

using namespace std::chrono_literals;

std::string ClassOf(HWND window)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::vector<HWND> VisibleChildren(HWND parent)
{
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if ((GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE) != 0) {
            children.push_back(child);
        }
    }
    return children;
}

std::string Describe(HWND control)
{
    return ClassOf(control) + " \"" + TextOf(control) + "\"";
}

int ScreenDpi()
{
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// The rows a station of `count` programmers shows midway: every state a row can be in, the
// long texts among them (a question, a failure's meaning, a refusal's words).
std::vector<SStationRow> Rows(std::size_t count)
{
    std::vector<SStationRow> rows;
    for (std::size_t i = 0; i < count; ++i) {
        SStationRow row;
        row.id = i;
        row.port = "COM" + std::to_string(3 + i);
        row.label = "FT232R USB UART A1234" + std::to_string(i % 10) + " - " + row.port;
        row.road = ERoad::kBootloader;
        row.phase = "program memory write";
        row.percent = int(5 + 6 * i) % 100;
        row.left = "0:" + std::to_string(10 + i) + " left";
        row.status = "Upgrading.... please wait!";
        switch (i % 6) {
        case 0:
            row.state = ERowState::kRunning;
            break;
        case 1:
            row.state = ERowState::kAsking;
            row.road = ERoad::kSocket;
            row.percent = -1;
            row.question = "Put PIC 18F252 in ZIP socket and remove ICSP jumper.";
            break;
        case 2:
            row.state = ERowState::kEnded;
            row.result = ERoadResult::kFailed;
            row.resultText = "Communication error 15! (Communication error 15b)";
            row.letteredBox = "Communication error 15b";
            row.detail = "The check of the program memory failed. A program-memory block read "
                         "back differs from what was written, or did not come. Press again: a "
                         "programmer left in its bootloader goes straight to the transfer.";
            row.elapsed = 39s;
            break;
        case 3:
            row.state = ERowState::kEnded;
            row.result = ERoadResult::kCompleted;
            row.percent = 100;
            row.resultText = "Upgrade completed!";
            row.elapsed = 41s;
            break;
        case 4:
            row.state = ERowState::kListed;
            row.road = ERoad::kNone;
            row.percent = -1;
            row.note = "ModemManager (process 812) also has " + row.port +
                       " open: it can take the programmer's replies. Stop it or tell it to "
                       "ignore this adapter.";
            break;
        default:
            row.state = ERowState::kStopping;
            break;
        }
        rows.push_back(row);
    }
    return rows;
}

// Nothing of `parent`'s that shows overlaps another, or leaves `parent`'s client area; and
// every text fits its control, wrapped at its width.
void ExpectWholeAndApart(HWND parent)
{
    RECT client{};
    GetClientRect(parent, &client);
    const std::vector<HWND> children = VisibleChildren(parent);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const RECT place = PlaceIn(parent, children[i]);
        SCOPED_TRACE(Describe(children[i]));
        EXPECT_GE(place.left, 0);
        EXPECT_LE(place.right, client.right);
        for (std::size_t j = i + 1; j < children.size(); ++j) {
            RECT both{};
            const RECT other = PlaceIn(parent, children[j]);
            EXPECT_FALSE(IntersectRect(&both, &place, &other))
                << "overlaps " << Describe(children[j]);
        }
        if (ClassOf(children[i]) == "Static" || ClassOf(children[i]) == "STATIC") {
            const auto font = reinterpret_cast<HFONT>(SendMessageA(children[i], WM_GETFONT, 0, 0));
            const std::string text = TextOf(children[i]);
            const int width = place.right - place.left;
            const SIZE needed = TextSize(font, text, width);
            EXPECT_LE(needed.cy, place.bottom - place.top) << "cut below";
            EXPECT_LE(TextSize(font, text.substr(0, text.find(' ')), 0).cx, width)
                << "cut at the side";
        }
    }
}

class CStationWindowRowsTest : public ::testing::TestWithParam<std::size_t> {};

// At one, four and sixteen programmers, in every state a row can be in: the rows and the
// window's own controls stand whole and apart, at whatever DPI Wine runs at.
TEST_P(CStationWindowRowsTest, RowsAreWholeAndApart)
{
    CStationWindow station(SStationOptions{});
    const HWND window = station.Create(false);
    ASSERT_NE(window, nullptr);
    for (const SStationRow& row : Rows(GetParam())) {
        station.ShowRow(row);
    }
    station.ShowSummary("1 completed, 1 failed, 2 running");
    Pump();
    EXPECT_EQ(TextOf(window), StationWindowTitle());
    ExpectWholeAndApart(window);
    ASSERT_EQ(station.Rows().Rows().size(), GetParam());
    for (const auto& row : station.Rows().Rows()) {
        SCOPED_TRACE(row->StatusText());
        ExpectWholeAndApart(row->Window());
    }
    // The rows follow one another without a gap or an overlap.
    int bottom = PlaceIn(station.Rows().Window(), station.Rows().Rows().front()->Window()).top;
    for (const auto& row : station.Rows().Rows()) {
        const RECT place = PlaceIn(station.Rows().Window(), row->Window());
        EXPECT_EQ(place.top, bottom);
        bottom = place.bottom;
    }
    const std::string shot =
        "station-" + std::to_string(GetParam()) + "-rows-" + std::to_string(ScreenDpi()) + "dpi";
    KeepWindowShot(shot, window);
    if (GetParam() > 4) {
        SendMessageA(station.Rows().Window(), WM_VSCROLL, SB_BOTTOM, 0);
        KeepWindowShot(shot + "-scrolled", window);
    }
}

INSTANTIATE_TEST_SUITE_P(Programmers, CStationWindowRowsTest, ::testing::Values(1u, 4u, 16u));

// Tab goes from the window's buttons through every row's Yes and No (while its question waits)
// and Stop, and the list scrolls so that the button with the focus shows whole.
TEST(StationWindowTest, TabReachesEveryRowsButtonsAndScrollsToThem)
{
    CStationWindow station(SStationOptions{});
    const HWND window = station.Create(false);
    const std::vector<SStationRow> rows = Rows(16);
    for (const SStationRow& row : rows) {
        station.ShowRow(row);
    }
    Pump();
    SetFocus(station.UpdateAllButton());
    std::vector<HWND> reached;
    for (int press = 0; press < 200; ++press) {
        MSG tab{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
        IsDialogMessageA(window, &tab);
        Pump();
        const HWND focus = GetFocus();
        if (focus == station.UpdateAllButton()) {
            break;
        }
        reached.push_back(focus);
        if (GetParent(GetParent(focus)) == station.Rows().Window()) {
            RECT panel{};
            GetClientRect(station.Rows().Window(), &panel);
            const RECT place = PlaceIn(station.Rows().Window(), focus);
            EXPECT_GE(place.top, 0) << Describe(focus);
            EXPECT_LE(place.bottom, panel.bottom) << Describe(focus);
        }
    }
    const std::set<HWND> seen(reached.begin(), reached.end());
    EXPECT_TRUE(seen.count(station.StopAllButton()) || !IsWindowEnabled(station.StopAllButton()));
    EXPECT_TRUE(seen.count(station.CheckButton()));
    EXPECT_TRUE(seen.count(station.WatchBox()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CStationRowView& row = *station.Rows().Rows()[i];
        SCOPED_TRACE(rows[i].port);
        if (rows[i].state == ERowState::kAsking) {
            EXPECT_TRUE(seen.count(row.YesButton()));
            EXPECT_TRUE(seen.count(row.NoButton()));
        }
        if (rows[i].state == ERowState::kRunning || rows[i].state == ERowState::kAsking) {
            EXPECT_TRUE(seen.count(row.StopButton()));
        }
        if (rows[i].state == ERowState::kListed || rows[i].state == ERowState::kEnded) {
            EXPECT_TRUE(seen.count(row.UpdateButton()));
        }
    }
    // A person who goes through all of it has met every row in its order, but for those that
    // have nothing to press (a road that is stopping).
    std::vector<std::size_t> rowOrder;
    for (const HWND focus : reached) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (GetParent(focus) == station.Rows().Rows()[i]->Window() &&
                (rowOrder.empty() || rowOrder.back() != i)) {
                rowOrder.push_back(i);
            }
        }
    }
    EXPECT_TRUE(std::is_sorted(rowOrder.begin(), rowOrder.end()));
    EXPECT_EQ(rowOrder.size(), std::count_if(rows.begin(), rows.end(), [](const SStationRow& row) {
                  return row.state != ERowState::kStopping;
              }));
}

// Every control has a name a screen reader says: the buttons their texts, the list the label
// that stands before it.
TEST(StationWindowTest, EveryControlHasAName)
{
    CStationWindow station(SStationOptions{});
    const HWND window = station.Create(false);
    for (const SStationRow& row : Rows(2)) {
        station.ShowRow(row);
    }
    Pump();
    EXPECT_EQ(TextOf(station.UpdateAllButton()), "Update all");
    EXPECT_EQ(TextOf(station.StopAllButton()), "Stop all");
    EXPECT_EQ(TextOf(station.CheckButton()), "Check");
    EXPECT_EQ(TextOf(station.WatchBox()), "Watch: update each programmer plugged in");
    EXPECT_EQ(TextOf(station.RowsLabel()), kStationRowsLabel);
    // The label comes right before the list, which is how a list without text of its own is
    // named.
    EXPECT_EQ(GetWindow(station.RowsLabel(), GW_HWNDNEXT), station.Rows().Window());
    for (const auto& row : station.Rows().Rows()) {
        for (const HWND button :
             {row->YesButton(), row->NoButton(), row->StopButton(), row->UpdateButton()}) {
            EXPECT_FALSE(TextOf(button).empty());
        }
    }
    // A close while a road runs is refused, with words.
    station.RequestClose();
    Pump();
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(TextOf(station.MessageLabel()), kStationCloseRefusedText);
    KeepWindowShot("station-refused-close-" + std::to_string(ScreenDpi()) + "dpi", window);
}

// A real station in the window, against korvel-sim on the socket road: the question stands on
// its programmer's row with that row's Yes and No, the row's Yes lets the road program the
// chip (run-wine-tests compares the chip with the image), and the window closes once the road
// has ended.
TEST(StationWindowTest, SocketQuestionIsAskedOnItsRowAndItsYesAnswersIt)
{
    const char* port = std::getenv("KORVEL_SIM_STATION_SOCKET_PORT");
    const char* roadProgram = std::getenv("KORVEL_UPDATE_EXE");
    if (port == nullptr || roadProgram == nullptr) {
        GTEST_SKIP() << "KORVEL_SIM_STATION_SOCKET_PORT and KORVEL_UPDATE_EXE name the programmer "
                        "and korvel-update.exe";
    }
    SStationOptions options;
    options.ports = {port};
    options.roadProgram = roadProgram;
    CStationWindow station(options);
    const HWND window = station.Create();
    const auto row = [&]() -> const CStationRowView* {
        return station.Rows().Rows().empty() ? nullptr : station.Rows().Rows().front().get();
    };
    ASSERT_TRUE(
        PumpUntil([&] { return row() != nullptr && IsWindowVisible(row()->YesButton()); }, 120s))
        << (row() ? row()->StatusText() : "no row");
    EXPECT_EQ(row()->StatusText(), "Put PIC 18F252 in ZIP socket and remove ICSP jumper.");
    EXPECT_TRUE(IsWindowVisible(row()->NoButton()));
    KeepWindowShot("station-socket-question", window);
    SendMessageA(row()->YesButton(), BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !row()->IsBusy(); }, 300s)) << row()->StatusText();
    EXPECT_EQ(row()->StatusText().rfind("Completed: ", 0), 0u) << row()->StatusText();
    EXPECT_FALSE(IsWindowVisible(row()->YesButton()));
    KeepWindowShot("station-socket-completed", window);
    station.RequestClose();
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }, 30s));
}

// A port another program holds: its row says so in the main window's words (the port is in
// use, and what to do).
TEST(StationWindowTest, BusyPortIsRefusedOnItsRowInTheMainWindowsWords)
{
    const char* busy = std::getenv("KORVEL_ECHO_PORT");
    const char* roadProgram = std::getenv("KORVEL_UPDATE_EXE");
    if (busy == nullptr || roadProgram == nullptr) {
        GTEST_SKIP() << "KORVEL_ECHO_PORT and KORVEL_UPDATE_EXE name a port and korvel-update.exe";
    }
    CComPort holder(busy);
    ASSERT_TRUE(holder.IsOpen());
    SStationOptions options;
    options.ports = {busy};
    options.answer = EStationAnswer::kYes;
    options.roadProgram = roadProgram;
    CStationWindow station(options);
    const HWND window = station.Create();
    const auto row = [&]() -> const CStationRowView* {
        return station.Rows().Rows().empty() ? nullptr : station.Rows().Rows().front().get();
    };
    ASSERT_TRUE(PumpUntil(
        [&] { return row() != nullptr && row()->StatusText().rfind("Failed: ", 0) == 0; }, 120s))
        << (row() ? row()->StatusText() : "no row");
    EXPECT_EQ(row()->StatusText(), "Failed: Communication error 2!");
    const std::string words = row()->DetailText() + " " + row()->NoteText();
    EXPECT_NE(words.find("in use by another program"), std::string::npos) << words;
    EXPECT_NE(words.find(OpenFailureAdvice(EOpenFailureKind::kBusy)), std::string::npos) << words;
    KeepWindowShot("station-busy-port", window);
    station.RequestClose();
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(window); }, 30s));
}

}   // namespace
