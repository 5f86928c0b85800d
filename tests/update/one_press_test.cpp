// One press at a time in a process: the roads keep process-wide state, so a press started
// while another waits on its question is refused before it touches a port or shows a text, and
// the next press after the first has ended runs as usual.

#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "sim/memory_port.h"
#include "tests/support/recorder.h"
#include "update/update_procedure.h"

namespace {

// Holds the socket road's question open until the test lets it go.
class CHeldQuestion final : public CFrontEnd, public CStatusWindow {
public:
    CHeldQuestion() : m_previous(InstallFrontEnd(this)) {}
    ~CHeldQuestion() override { InstallFrontEnd(m_previous); }

    int MessageBox(const std::string&, unsigned style) override
    {
        std::unique_lock lock(m_mutex);
        m_asked = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
        return UnansweredBoxAnswer(style);
    }
    void Sleep(unsigned) override {}
    bool IsWindow() const override { return true; }
    void SetWindowText(const std::string&) override {}

    void WaitUntilAsked()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_asked; });
    }
    void Release()
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    CFrontEnd* m_previous;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_asked = false;
    bool m_released = false;
};

TEST(OnePress, ASecondPressWhileOneRunsIsRefusedUntouchedAndTheNextOneRuns)
{
    SSimConfig config;
    config.firmwareVersion = 120;   // asks before the socket road
    CProgrammerModel model(config);
    CVirtualClock clock;
    CMemoryPort port(model, clock);
    CHeldQuestion question;
    std::thread first([&] {
        RunUpdateOn(
            port, [&](bool drop) { return port.DropDtr(drop); }, &question);
    });
    question.WaitUntilAsked();

    CRecorder other;   // a second front end's status line and port
    const SPressOutcome refused = RunUpdate("/nonexistent/korvel-port", &other);
    EXPECT_TRUE(refused.anotherPressRunning);
    EXPECT_FALSE(refused.portOpened);
    EXPECT_FALSE(refused.upgraded);
    EXPECT_FALSE(RunUpdateOn(
        other, [&](bool drop) { return other.DropDtr(drop); }, &other));
    EXPECT_EQ(other.Trace(), "Close");   // not a byte, not a pulse, not a text
    EXPECT_TRUE(other.Statuses().empty());

    question.Release();
    first.join();
    const SPressOutcome next = RunUpdate("/nonexistent/korvel-port", &other);
    EXPECT_FALSE(next.anotherPressRunning);
    EXPECT_EQ(other.Statuses(),
              (std::vector<std::string>{"Connecting....", "Communication error 2!"}));
}

}   // namespace
