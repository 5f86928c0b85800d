// The windows' press worker against the programmer model on a pseudo-terminal, with this test
// as the window: it is woken, takes the events and answers the boxes. What the windows rely on:
// the events come in the order the press raised them and end with the outcome; an answer the
// question's buttons cannot give (0, from a box whose window has gone) is No, so the socket
// road never starts unasked; an abandoned press raises nothing more, stops, and its worker goes
// without waiting on anyone; the process's front end is the worker's only while one lives.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "services/press_worker.h"
#include "tests/support/served_programmer.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kWait = 20s;

// The window's side: woken by the press, it takes every event waiting.
class CTestWindow {
public:
    CTestWindow() : worker([this] { Wake(); }) {}

    // Waits until an event comes; false when none came in time.
    std::optional<SPressEvent> NextEvent()
    {
        const auto deadline = std::chrono::steady_clock::now() + kWait;
        for (;;) {
            for (SPressEvent& event : worker.TakeEvents()) {
                m_taken.push_back(std::move(event));
            }
            if (!m_taken.empty()) {
                SPressEvent event = std::move(m_taken.front());
                m_taken.pop_front();
                return event;
            }
            std::unique_lock lock(m_mutex);
            if (!m_changed.wait_until(lock, deadline, [this] { return m_woken; })) {
                return std::nullopt;
            }
            m_woken = false;
        }
    }

    // Events up to the next box or the end: "status:...", "box<style>:...", "progress",
    // "notice:...", "ended".
    std::vector<std::string> EventsUntilBoxOrEnd(SPressOutcome* outcome = nullptr)
    {
        std::vector<std::string> seen;
        while (std::optional<SPressEvent> event = NextEvent()) {
            switch (event->kind) {
            case SPressEvent::EKind::kStatus:
                seen.push_back("status:" + event->text);
                break;
            case SPressEvent::EKind::kBox:
                seen.push_back("box" + std::to_string(event->style) + ":" + event->text);
                return seen;
            case SPressEvent::EKind::kProgress:
                if (seen.empty() || seen.back() != "progress") {
                    seen.push_back("progress");
                }
                break;
            case SPressEvent::EKind::kNotice:
                seen.push_back("notice:" + event->text);
                break;
            case SPressEvent::EKind::kEnded:
                seen.push_back("ended");
                if (outcome != nullptr) {
                    *outcome = event->outcome;
                }
                return seen;
            }
        }
        seen.push_back("(nothing more came)");
        return seen;
    }

    CPressWorker worker;

private:
    void Wake()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_woken = true;
        }
        m_changed.notify_all();
    }

    std::deque<SPressEvent> m_taken;   // taken from the worker, not yet looked at
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_woken = false;
};

SSimConfig Programmer(unsigned firmwareVersion)
{
    SSimConfig config;
    config.firmwareVersion = firmwareVersion;   // 1.20 asks before the socket road
    return config;
}

const std::string kQuestion = "box4:Put PIC 18F252 in ZIP socket and remove ICSP jumper.";

// Answers the socket road's question can be given: only Yes starts the road.
TEST(PressWorker, OnlyYesToTheQuestionStartsTheSocketRoad)
{
    struct SCase {
        const char* name;
        int answer;
    };
    const SCase cases[] = {
        {"No", kAnswerNo},
        {"0, from a box whose window has gone", 0},
        {"OK, which a question has not", kAnswerOk},
        {"Cancel, which a question has not", 2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CServedProgrammer programmer(Programmer(120));
        const CProgrammerModel& model = programmer.model;
        SPressOutcome outcome;
        {
            CTestWindow window;
            window.worker.Start(programmer.Port());
            EXPECT_EQ(window.EventsUntilBoxOrEnd(),
                      (std::vector<std::string>{"status:Connecting....", kQuestion}));
            window.worker.Answer(c.answer);
            EXPECT_EQ(window.EventsUntilBoxOrEnd(&outcome), std::vector<std::string>{"ended"});
        }
        programmer.host.Stop();
        EXPECT_TRUE(outcome.portOpened);
        EXPECT_FALSE(outcome.upgraded);
        EXPECT_FALSE(outcome.stopped);
        EXPECT_EQ(model.exchangeCounts.count("dv"), 0u) << "the socket road went ahead";
        EXPECT_FALSE(model.chip.configured);
        EXPECT_TRUE(model.violations.empty()) << model.violations.front();
    }
}

// A window that goes while its press waits for a box, or while a road runs on a line paced at
// 19200 baud: the worker goes at once, the press raises nothing more, the question counts as No,
// and the programmer is left between two exchanges.
TEST(PressWorker, AnAbandonedPressStopsAndRaisesNothingMore)
{
    struct SCase {
        const char* name;
        unsigned firmwareVersion;
        const char* lastSeen;   // where the window goes
    };
    const SCase cases[] = {
        {"at the question", 120, "box"},
        {"during the bootloader road", 130, "progress"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CServedProgrammer programmer(Programmer(c.firmwareVersion), {}, {}, true);
        const CProgrammerModel& model = programmer.model;
        int raisedAfter = 0;
        {
            CTestWindow window;
            window.worker.Start(programmer.Port());
            for (;;) {
                const std::optional<SPressEvent> event = window.NextEvent();
                ASSERT_TRUE(event.has_value());
                ASSERT_NE(event->kind, SPressEvent::EKind::kEnded);
                if ((c.lastSeen == std::string("box") && event->kind == SPressEvent::EKind::kBox) ||
                    (c.lastSeen == std::string("progress") &&
                     event->kind == SPressEvent::EKind::kProgress && event->progress.done > 2)) {
                    break;
                }
            }
            window.worker.Abandon();
            std::this_thread::sleep_for(100ms);   // time for anything the press still raised
            raisedAfter = static_cast<int>(window.worker.TakeEvents().size());
        }   // the worker joins its press here
        programmer.host.Stop();
        EXPECT_EQ(raisedAfter, 0);
        EXPECT_FALSE(model.chip.configured);
        EXPECT_EQ(model.exchangeCounts.count("dv"), 0u);
        EXPECT_TRUE(model.violations.empty()) << model.violations.front();
    }
}

// Stands in for the front end the process had before any press, and notes what reaches it.
class CEarlierFrontEnd final : public CFrontEnd {
public:
    int MessageBox(const std::string&, unsigned) override
    {
        ++calls;
        return kAnswerYes;
    }
    void Sleep(unsigned) override { ++calls; }
    int calls = 0;
};

// While a worker lives the protocol's seam is the workers' own; a thread that runs no press
// has no window to ask, and its question gets No. Afterwards the earlier front end is back.
TEST(PressWorker, TheSeamIsTheWorkersOnlyWhileOneLives)
{
    CEarlierFrontEnd earlier;
    CFrontEnd* const outside = InstallFrontEnd(&earlier);
    {
        CTestWindow window;
        EXPECT_EQ(AppMessageBox("a question from no press", kBoxYesNo), kAnswerNo);
        EXPECT_EQ(AppMessageBox("a notice from no press", kBoxOk), kAnswerOk);
        Pause(1);
    }
    EXPECT_EQ(earlier.calls, 0);
    EXPECT_EQ(AppMessageBox("after", kBoxYesNo), kAnswerYes);
    EXPECT_EQ(InstallFrontEnd(outside), &earlier);
}

}   // namespace
