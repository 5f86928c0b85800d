// korvel-sim as a user runs it: started in the background, reached through its symbolic link,
// stopped by a signal.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>

#include "serial/com_port.h"
#include "tests/support/cli_run.h"
#include "tests/support/scratch_folder.h"

namespace {

using std::chrono::milliseconds;

// korvel-sim running in the background, its stdout read line by line.
class CSimProcess {
public:
    // The child's stdout becomes the write end of a pipe and the parent keeps the read end for
    // ReadLine. When the pipe cannot be made, m_pid and m_out stay -1 and nothing is started.
    explicit CSimProcess(const std::vector<std::string>& args)
    {
        const std::string program = BuiltProgram("sim/korvel-sim");
        int out[2];
        // O_CLOEXEC closes both pipe ends in the child at exec; the copy dup2 puts on stdout does
        // not inherit the flag and stays open.
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        // Built before the fork, so that the child has only dup2 and Exec left to do.
        const CArgv argv(program, args);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            argv.Exec();
        }
        ::close(out[1]);
        // With the parent's write end closed, the child's exit shows as end of file here;
        // otherwise a read would wait out its timeout.
        m_out = out[0];
    }
    ~CSimProcess()
    {
        // Wait(0) polls once and reaps a child that has already ended. The test for m_pid > 0
        // matters: kill with -1 would signal every process it may reach.
        if (m_pid > 0 && Wait(milliseconds(0)) == kRunning) {
            ::kill(m_pid, SIGKILL);
            // Collects the killed child, so that no zombie is left behind.
            Wait(milliseconds(5000));
        }
        if (m_out >= 0)
            ::close(m_out);
    }

    // The next line it printed, without the line end; empty when none came in time.
    std::string ReadLine(milliseconds timeout)
    {
        // One deadline for the whole line: output arriving in pieces does not extend it.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // The buffer comes before the pipe, since one read can bring several lines. After
            // "a\nb" arrives, "a" is returned and "b" stays until its line end follows.
            if (const auto end = m_buffer.find('\n'); end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd watch{m_out, POLLIN, 0};
            // The time left is checked first because poll takes a negative timeout as no limit.
            if (left.count() <= 0 || ::poll(&watch, 1, static_cast<int>(left.count())) <= 0)
                return {};
            char chunk[512];
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            // 0 is end of file. An unfinished line stays in m_buffer and is not returned.
            if (n <= 0)
                return {};
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Every line still to come, until it closes its output.
    std::vector<std::string> RestOfOutput(milliseconds timeout)
    {
        // The timeout starts anew for each line. The first empty result ends the loop, and
        // ReadLine gives one for a timeout as well as for closed output.
        std::vector<std::string> lines;
        for (std::string line = ReadLine(timeout); !line.empty(); line = ReadLine(timeout))
            lines.push_back(line);
        return lines;
    }

    void Signal(int signal) { ::kill(m_pid, signal); }

    // Outside the exit statuses 0 to 255 and distinct from the -1 of a killed process.
    static constexpr int kRunning = -2;
    // Its exit status, kRunning when it has not exited within `timeout`, -1 when killed.
    int Wait(milliseconds timeout)
    {
        // Polls about every 10 ms. The child is asked before the clock is, so a timeout of 0 still
        // gets one look.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            int status = 0;
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                // Once reaped, the number may go to another process; -1 keeps the destructor from
                // signalling it.
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (done < 0 || std::chrono::steady_clock::now() >= deadline)
                return done < 0 ? -1 : kRunning;
            ::usleep(10'000);
        }
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    // Bytes read from the pipe but not yet returned as a line.
    std::string m_buffer;
};

// Returns the bytes that came, fewer than `replyLength` if the read ended early. Failures come
// back as text, so that a failed comparison shows which step went wrong.
std::string Exchange(CComPort& port, std::vector<std::uint8_t> request, int replyLength)
{
    std::vector<std::uint8_t> reply(static_cast<std::size_t>(replyLength));
    if (port.Write(static_cast<std::int32_t>(request.size()), request.data()) !=
        static_cast<int>(request.size()))
        return "write failed";
    const int n = port.Read(replyLength, reply.data());
    return n < 0 ? "read failed" : std::string(reply.begin(), reply.begin() + n);
}

TEST(KorvelSim, ServesThroughItsSymlinkUntilStopped)
{
    // Declared before `sim`, so it is destroyed after the process has been ended.
    CScratchFolder dir;
    const std::string symlinkPath = dir.File("korvel-port");
    CSimProcess sim({"--symlink", symlinkPath, "--firmware-version", "125"});
    const std::string listening = sim.ReadLine(milliseconds(5000));
    ASSERT_EQ(listening.rfind("korvel-sim: listening on /dev/pts/", 0), 0u) << listening;
    EXPECT_NE(listening.find("(link " + symlinkPath + ")"), std::string::npos) << listening;
    {
        CComPort port(symlinkPath.c_str());
        ASSERT_TRUE(port.IsOpen()) << port.LastOpenFailure().reason;
        ASSERT_TRUE(port.SetTimeouts(2000, 2000, 500));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Exchange(port, {0xEE}, 1), "\xEE");
        // The version given on the command line, then "KV" and a carriage return: six bytes.
        EXPECT_EQ(Exchange(port, {'S', 'V', '\r'}, 6), "125KV\r");
    }
    // A run of one kind is one line and a count, not a line per exchange.
    EXPECT_EQ(sim.ReadLine(milliseconds(2000)), "korvel-sim: probe");
    // The count line comes before the line of the next kind: five probes and one sv make three
    // lines.
    EXPECT_EQ(sim.ReadLine(milliseconds(2000)), "korvel-sim: probe (5 in a row)");
    EXPECT_EQ(sim.ReadLine(milliseconds(2000)), "korvel-sim: sv");

    sim.Signal(SIGTERM);
    // 0 means it handled the signal and exited by itself; death by the signal would give -1.
    EXPECT_EQ(sim.Wait(milliseconds(5000)), 0);
    EXPECT_EQ(sim.RestOfOutput(milliseconds(1000)),
              std::vector<std::string>{"korvel-sim: stopped"});
    // symlink_status looks at the link itself. Following it would report a leftover link as
    // missing once its pty is gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(symlinkPath)));
}

// --link, the option's old spelling, still works: scripts written for it keep running.
TEST(KorvelSim, TakesTheOldSpellingOfItsSymlinkOption)
{
    CScratchFolder dir;
    const std::string symlinkPath = dir.File("korvel-port");
    CSimProcess sim({"-q", "--link", symlinkPath});
    const std::string listening = sim.ReadLine(milliseconds(5000));
    ASSERT_EQ(listening.rfind("korvel-sim: listening on /dev/pts/", 0), 0u) << listening;
    // Cuts out the path between the 25-character prefix and " (link ". For /dev/pts/7 the link
    // part starts at 35, and 35 - 25 gives its 10 characters.
    const std::string pty = listening.substr(std::string("korvel-sim: listening on ").size(),
                                             listening.find(" (link ") -
                                                 std::string("korvel-sim: listening on ").size());
    EXPECT_EQ(std::filesystem::read_symlink(symlinkPath), pty);
    sim.Signal(SIGTERM);
    EXPECT_EQ(sim.Wait(milliseconds(5000)), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(symlinkPath)));
}

TEST(KorvelSim, QuietSilentProgrammerPrintsOnlyWhereItListens)
{
    CSimProcess sim({"-q", "--state=silent"});
    const std::string listening = sim.ReadLine(milliseconds(5000));
    ASSERT_EQ(listening.rfind("korvel-sim: listening on /dev/pts/", 0), 0u) << listening;
    // Without a symlink the path runs to the end of the line.
    const std::string path = listening.substr(std::string("korvel-sim: listening on ").size());
    {
        CComPort port(path.c_str());
        ASSERT_TRUE(port.IsOpen()) << port.LastOpenFailure().reason;
        ASSERT_TRUE(port.SetTimeouts(200, 200, 0));
        // Empty means the read ended with no bytes; an error would have given "read failed".
        EXPECT_EQ(Exchange(port, {0xEE}, 1), "");
    }
    sim.Signal(SIGINT);
    EXPECT_EQ(sim.Wait(milliseconds(5000)), 0);
    // Under -q even the "stopped" line of the first test is left out.
    EXPECT_TRUE(sim.RestOfOutput(milliseconds(1000)).empty());
}

// --ready-fd tells whoever started it, in one line, the path to give the updater: the pty
// without --symlink. A reader that has gone by then costs a line on stderr, not the simulator.
TEST(KorvelSim, ReadyFdNamesWhereItListensAndOutlivesAGoneReader)
{
    CSimProgram sim({"-q", "--firmware-version", "125"});
    ASSERT_TRUE(sim.Ready()) << sim.Output();
    EXPECT_EQ(sim.Port().rfind("/dev/pts/", 0), 0u) << sim.Port();
    {
        CComPort port(sim.Port().c_str());
        ASSERT_TRUE(port.IsOpen()) << port.LastOpenFailure().reason;
        ASSERT_TRUE(port.SetTimeouts(2000, 2000, 500));
        EXPECT_EQ(Exchange(port, {'S', 'V', '\r'}, 6), "125KV\r");
    }
    EXPECT_EQ(sim.Stop(), 0);

    // The read end is closed before the program starts, so its first write to the pipe finds no
    // reader.
    int gone[2];
    ASSERT_EQ(::pipe2(gone, O_CLOEXEC), 0);
    ::close(gone[0]);
    CBackgroundProgram unheard(BuiltProgram("sim/korvel-sim"), {"-q", "--ready-fd", "3"}, gone[1]);
    ::close(gone[1]);
    // Looks every 10 ms, for about 5 s at most, until the complaint appears; stopping sooner could
    // end the program before it wrote it.
    for (int waited = 0; waited < 5000 && unheard.Output().find("--ready-fd") == std::string::npos;
         waited += 10)
        ::usleep(10'000);
    EXPECT_NE(unheard.Output().find("korvel-sim: cannot write to --ready-fd 3: Broken pipe"),
              std::string::npos)
        << unheard.Output();
    EXPECT_EQ(unheard.Stop(), 0) << "ended by SIGTERM as usual, not by SIGPIPE";
}

TEST(KorvelSim, UsageAndRefusedArguments)
{
    const SCliResult help = RunProgram(BuiltProgram("sim/korvel-sim"), {"--help"}, "", 30);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: korvel-sim", 0), 0u);
    EXPECT_NE(help.out.find("flash-verify"), std::string::npos);   // the exchanges a rule can name

    // Unknown options, missing or empty values, values on a flag that takes none, and malformed or
    // refused numbers, in both the separate and the "=" form.
    const std::vector<std::vector<std::string>> refused = {
        {"--bogus"},
        {"--state", "asleep"},
        {"--state"},
        {"--firmware-version", "1000"},
        {"--firmware-version", "12a"},
        {"--bootloader-version", "18"},
        {"--fault", "hangup"},
        {"--fault", "hangup@nowhere"},
        {"--symlink="},
        {"--link="},
        {"--pace=yes"},
        {"--usb-latency", "0"},
        {"--usb-latency", "256"},
        {"--usb-latency=16ms"},
        {"--ready-fd"},
        {"--ready-fd", "x"},
        {"--ready-fd", "999"},   // not open: no one would ever hear it
    };
    for (const auto& args : refused) {
        SCOPED_TRACE(args.front());
        const SCliResult result = RunProgram(BuiltProgram("sim/korvel-sim"), args, "", 30);
        EXPECT_EQ(result.exitCode, 2);
        // An ASSERT, since both lines are indexed below; a failure ends the test without trying
        // the remaining rows.
        ASSERT_EQ(result.ErrTextLines().size(), 2u) << "one line, then where the help is";
        EXPECT_EQ(result.ErrTextLines()[0].rfind("korvel-sim: ", 0), 0u) << result.err;
        EXPECT_EQ(result.ErrTextLines()[1], "Try 'korvel-sim --help'.");
        EXPECT_TRUE(result.out.empty());
    }
}

// The same version and firmware lines as korvel-update's, under the simulator's own name.
TEST(KorvelSim, VersionAnswersAsTheUpdaterDoes)
{
    // The expected text comes from the other program, so a new version number needs no change
    // here.
    std::string expected = RunCli({"--version"}).out;
    // Checked first because the replace below cuts the leading 13 characters whatever they are.
    ASSERT_EQ(expected.rfind("korvel-update ", 0), 0u) << expected;
    expected.replace(0, std::string("korvel-update").size(), "korvel-sim");
    for (const char* option : {"--version", "-V"}) {
        const SCliResult version = RunProgram(BuiltProgram("sim/korvel-sim"), {option}, "", 30);
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.out, expected);
    }
}

}   // namespace
