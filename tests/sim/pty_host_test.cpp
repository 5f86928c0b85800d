// The programmer model on a pseudo-terminal, reached the way the updater reaches a programmer:
// through CComPort on the slave path.

#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "serial/com_port.h"
#include "sim/pty_host.h"
#include "tests/support/cli_run.h"
#include "tests/support/fault_rule.h"
#include "tests/support/scratch_folder.h"

namespace {

using std::chrono::milliseconds;
using CClock = std::chrono::steady_clock;

constexpr std::uint8_t kProbe = 0xEE;

SSimConfig ConfigWith(std::vector<std::string> faults = {})
{
    SSimConfig config;
    AddFaults(config, faults);
    return config;
}

// A port as one press opens it.
struct SPress {
    explicit SPress(const std::string& path) : port(path.c_str())
    {
        EXPECT_TRUE(port.IsOpen()) << port.LastOpenFailure().reason;
        port.SetTimeouts(2000, 2000, 500);
    }
    // The request, then the reply of `replyLength` bytes; -1 when the line failed.
    std::vector<std::uint8_t> Exchange(const std::vector<std::uint8_t>& request,
                                       std::size_t replyLength, int* result = nullptr)
    {
        std::vector<std::uint8_t> reply(replyLength);
        int n = port.Write(static_cast<std::int32_t>(request.size()), request.data());
        if (n == static_cast<int>(request.size()))
            n = port.Read(static_cast<std::int32_t>(replyLength), reply.data());
        if (result)
            *result = n;
        reply.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
        return reply;
    }
    CComPort port;
};

TEST(PtyHost, AnswersThroughTheSerialPort)
{
    CProgrammerModel model(ConfigWith());
    CPtyHost host(model);
    std::string error;
    ASSERT_TRUE(host.Start(&error)) << error;
    ASSERT_EQ(host.SlavePath().rfind("/dev/pts/", 0), 0u) << host.SlavePath();
    {
        SPress press(host.SlavePath());
        EXPECT_EQ(press.Exchange({kProbe}, 1), std::vector<std::uint8_t>{kProbe});
        const std::vector<std::uint8_t> version = press.Exchange({'S', 'V', '\r'}, 6);
        EXPECT_EQ(std::string(version.begin(), version.end()), "130KV\r");
    }
    host.Stop();
    EXPECT_EQ(model.exchangeCounts["probe"], 1);
    EXPECT_EQ(model.exchangeCounts["sv"], 1);
    EXPECT_TRUE(model.violations.empty());
    host.Stop();   // twice is harmless
}

// The updater opens and closes the port on every press; the line must still be there.
TEST(PtyHost, LineSurvivesThePortClosingAndOpeningAgain)
{
    CProgrammerModel model(ConfigWith());
    CPtyHost host(model);
    ASSERT_TRUE(host.Start(nullptr));
    for (int press = 0; press < 3; ++press) {
        SCOPED_TRACE(press);
        SPress open(host.SlavePath());
        EXPECT_EQ(open.Exchange({kProbe}, 1), std::vector<std::uint8_t>{kProbe});
    }
    host.Stop();
    EXPECT_EQ(model.exchangeCounts["probe"], 3);
}

// Each probe and its answer are one byte each way; with pacing a burst of them takes at least
// the line time of the requests, since the model sees each only once the line has carried it.
TEST(PtyHost, PacingCarriesBytesAtTheLineRate)
{
    constexpr std::size_t kProbes = 96;   // 50 ms of line time
    CProgrammerModel model(ConfigWith());
    CPtyHost host(model, SPtyHostOptions{true, ""});
    ASSERT_TRUE(host.Start(nullptr));
    SPress press(host.SlavePath());
    const auto start = CClock::now();
    const auto replies = press.Exchange(std::vector<std::uint8_t>(kProbes, kProbe), kProbes);
    const auto elapsed = CClock::now() - start;
    EXPECT_EQ(replies, std::vector<std::uint8_t>(kProbes, kProbe));
    const auto lineTime =
        CPtyHost::LineTime(kProbes + 1);   // the last reply follows the last request
    EXPECT_GE(elapsed, lineTime * 8 / 10);
    EXPECT_EQ(CPtyHost::LineTime(1920), std::chrono::seconds(1));
}

// Behind a USB adapter the programmer's bytes wait in the adapter: a lone reply for the whole
// latency, a full packet of 62 not at all, and what is left of a longer burst for the latency
// again. (A long latency, so that a busy machine cannot blur the two.)
TEST(PtyHost, UsbLatencyHoldsRepliesUntilAPacketIsFullOrTheTimerRuns)
{
    constexpr milliseconds kLatency(300);
    CProgrammerModel model(ConfigWith());
    SPtyHostOptions options;
    options.usbLatency = kLatency;
    CPtyHost host(model, options);
    ASSERT_TRUE(host.Start(nullptr));
    SPress press(host.SlavePath());

    auto start = CClock::now();
    EXPECT_EQ(press.Exchange({kProbe}, 1), std::vector<std::uint8_t>{kProbe});
    EXPECT_GE(CClock::now() - start, kLatency);

    constexpr std::size_t kBurst = CPtyHost::kUsbPacketBytes + 8;
    start = CClock::now();
    EXPECT_EQ(press.Exchange(std::vector<std::uint8_t>(kBurst, kProbe), CPtyHost::kUsbPacketBytes),
              std::vector<std::uint8_t>(CPtyHost::kUsbPacketBytes, kProbe));
    EXPECT_LT(CClock::now() - start, kLatency) << "a full packet leaves at once";
    std::vector<std::uint8_t> rest(8);
    EXPECT_EQ(press.port.Read(8, rest.data()), 8);
    EXPECT_GE(CClock::now() - start, kLatency) << "the rest waits for the timer";
}

TEST(PtyHost, HangUpRuleClosesTheLineUntilReconnected)
{
    CScratchFolder dir;
    const std::string symlinkPath = dir.File("korvel-port");
    CProgrammerModel model(ConfigWith({"hangup@probe:1"}));
    CPtyHost host(model, SPtyHostOptions{false, symlinkPath});
    ASSERT_TRUE(host.Start(nullptr));
    EXPECT_EQ(std::filesystem::read_symlink(symlinkPath), host.SlavePath());
    const std::string firstPath = host.SlavePath();
    {
        SPress press(symlinkPath);
        EXPECT_EQ(press.Exchange({kProbe}, 1), std::vector<std::uint8_t>{kProbe});
        int result = 0;
        const auto start = CClock::now();
        press.Exchange({kProbe}, 1, &result);
        EXPECT_EQ(result, -1);
        EXPECT_LT(CClock::now() - start, milliseconds(1000));   // not the 2000 ms timeout
        EXPECT_TRUE(host.WaitForHangUp(milliseconds(1000)));
    }
    CComPort gone(firstPath.c_str());
    EXPECT_FALSE(gone.IsOpen());

    std::string error;
    ASSERT_TRUE(host.Reconnect(&error)) << error;
    EXPECT_FALSE(host.HungUp());
    EXPECT_EQ(std::filesystem::read_symlink(symlinkPath), host.SlavePath());
    {
        SPress press(symlinkPath);
        EXPECT_EQ(press.Exchange({kProbe}, 1), std::vector<std::uint8_t>{kProbe});
    }
    host.Stop();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(symlinkPath)));
}

TEST(PtyHost, SymlinkNeverReplacesAFileOfTheUser)
{
    CScratchFolder dir;
    const std::string path = dir.File("notes.txt");
    std::ofstream(path) << "keep me";
    CProgrammerModel model(ConfigWith());
    CPtyHost host(model, SPtyHostOptions{false, path});
    std::string error;
    EXPECT_FALSE(host.Start(&error));
    EXPECT_NE(error.find("not a symbolic link"), std::string::npos) << error;
    std::ifstream in(path);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "keep me");

    // A stale link from an earlier run is replaced.
    const std::string symlinkPath = dir.File("port");
    std::filesystem::create_symlink("/dev/pts/nowhere", symlinkPath);
    CPtyHost second(model, SPtyHostOptions{false, symlinkPath});
    ASSERT_TRUE(second.Start(&error)) << error;
    EXPECT_EQ(std::filesystem::read_symlink(symlinkPath), second.SlavePath());
}

}   // namespace
