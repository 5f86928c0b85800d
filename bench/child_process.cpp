/*
 * Launches a program, gathers its stdout and stderr as timestamped text lines and collects its
 * exit figures. After a successful Start, WaitForTextLine and Wait both turn Pump, which polls the
 * two pipes and a pidfd together and passes what is ready to TakeOutput or Reap. Output may end
 * before the process or after it, so a run is over once m_exit is set and both pipes are closed.
 * Output is read on the caller's thread, and just while one of the two waits is running.
 */
#include "bench/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <system_error>
#include <utility>

#include "serial/posix/process_table.h"

extern char** environ;

namespace {

using CClock = std::chrono::steady_clock;

// Ours, with each of `extra` replacing a variable of the same name.
std::vector<std::string> Environment(const std::vector<std::string>& extra)
{
    std::vector<std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable(*entry);
        // The name keeps its '=', so an extra "PATHS=x" does not replace "PATH=y".
        const std::string name = variable.substr(0, variable.find('=') + 1);
        bool replaced = false;
        for (const std::string& override : extra)
            replaced = replaced || override.rfind(name, 0) == 0;
        if (!replaced)
            merged.push_back(variable);
    }
    merged.insert(merged.end(), extra.begin(), extra.end());
    return merged;
}

// user + system time of one process alone, in seconds; -1 where its record cannot be read.
double OwnCpuSeconds(pid_t pid)
{
    const std::optional<SProcessStat> stat = ReadProcessStat(std::to_string(pid));
    return stat ? double(stat->cpuTicks) / double(::sysconf(_SC_CLK_TCK)) : -1;
}

double Seconds(const timeval& time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    // The pointers reach into `texts`, which must outlive them and stay unchanged. The closing
    // null marks the end of the list for posix_spawn.
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}   // namespace

CChildProcess::~CChildProcess()
{
    // A child not yet reaped is killed and waited for, so neither a running program nor a zombie
    // stays behind. Once m_exit is set the pid may belong to another process and must not be
    // signalled.
    if (m_pid > 0 && !m_exit) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

bool CChildProcess::Start(const std::vector<std::string>& argv,
                          const std::vector<std::string>& environment, const std::string& directory,
                          std::string* error)
{
    CFileDescriptor out[2];
    CFileDescriptor err[2];
    // Close-on-exec keeps these descriptors out of the child, and out of children that other
    // threads start meanwhile. The copies made by adddup2 below do not carry the flag, so the
    // child keeps its stdout and stderr.
    if (!OpenPipe(out, O_CLOEXEC) || !OpenPipe(err, O_CLOEXEC))
        return *error = std::string("pipe: ") + std::generic_category().message(errno), false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1].Get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1].Get(), STDERR_FILENO);
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

    // Copies, because posix_spawn wants pointers to non-const characters.
    std::vector<std::string> arguments = argv;
    std::vector<std::string> variables = Environment(environment);
    const std::vector<char*> argumentPointers = Pointers(arguments);
    const std::vector<char*> variablePointers = Pointers(variables);
    m_launch = CClock::now();
    const int spawned = ::posix_spawn(&m_pid, argv.at(0).c_str(), &actions, nullptr,
                                      argumentPointers.data(), variablePointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // The write ends are the program's alone: its output ends only once it has closed them.
    out[1].Close();
    err[1].Close();
    m_output[0] = std::move(out[0]);
    m_output[1] = std::move(err[0]);
    if (spawned != 0) {
        // The pid is unspecified after a failed spawn; -1 makes the destructor, Signal and Wait
        // leave it alone.
        m_pid = -1;
        *error = "cannot start " + argv[0] + ": " + std::generic_category().message(spawned);
        return false;
    }
    // Readable the moment the program ends, so its exit is timed as closely as its output.
    m_pidFd = CFileDescriptor(static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0)));
    // The program is already running here. m_pid stays set, so the destructor still kills and
    // reaps it.
    if (!m_pidFd.IsOpen()) {
        *error = std::string("pidfd_open: ") + std::generic_category().message(errno);
        return false;
    }
    return true;
}

double CChildProcess::SinceLaunch() const
{
    return std::chrono::duration<double>(CClock::now() - m_launch).count();
}

void CChildProcess::TakeOutput(int stream)
{
    char buffer[4096];
    const ssize_t n = ::read(m_output[stream].Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
        return;
    // At the end of the stream, text without a final newline still becomes a line of its own.
    if (n <= 0) {
        m_output[stream].Close();
        if (std::optional<std::string> rest = m_partial[stream].TakeRest())
            m_textLines.push_back({*rest, SinceLaunch()});
        return;
    }
    // One time for the whole chunk: lines that arrive in the same read share it.
    const double seconds = SinceLaunch();
    m_partial[stream].Append(buffer, static_cast<std::size_t>(n));
    while (std::optional<std::string> line = m_partial[stream].TakeTextLine())
        m_textLines.push_back({*line, seconds});
}

void CChildProcess::Reap()
{
    SChildExit exit;
    exit.seconds = SinceLaunch();
    // Read before the reaping: after it, the kernel tells the child's figures only together
    // with its descendants'.
    siginfo_t info{};
    // WNOWAIT leaves the ended child unreaped, so its process record can still be read; wait4
    // below then removes it.
    if (::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOWAIT) == 0)
        exit.ownCpuSeconds = OwnCpuSeconds(m_pid);
    int status = 0;
    rusage usage{};
    if (::wait4(m_pid, &status, 0, &usage) == m_pid) {
        exit.exited = WIFEXITED(status);
        exit.exitCode = exit.exited ? WEXITSTATUS(status) : -1;
        exit.peakRssKiB = usage.ru_maxrss;
        exit.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
        exit.wakeUps = usage.ru_nvcsw;
    }
    // Set even when wait4 failed, with exited false and code -1, so that the waiting loops can
    // end.
    m_exit = exit;
    m_pidFd.Close();
}

bool CChildProcess::Pump(CClock::time_point deadline)
{
    if (m_exit && !m_output[0].IsOpen() && !m_output[1].IsOpen())
        return false;
    // Rounding up makes 0.4 ms left a 1 ms poll instead of a busy loop of zero waits. The clamp
    // below matters as well: a negative timeout would make poll wait without limit.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - CClock::now());
    pollfd watch[3] = {
        {m_output[0].Get(), POLLIN, 0}, {m_output[1].Get(), POLLIN, 0}, {m_pidFd.Get(), POLLIN, 0}};
    const int ready = ::poll(watch, 3, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    if (ready < 0 && errno != EINTR)
        return false;
    // A pipe whose writers are gone may report POLLHUP without POLLIN, and TakeOutput has to run
    // then to see the end and close it.
    for (int stream = 0; stream < 2; ++stream)
        if (watch[stream].revents & (POLLIN | POLLHUP | POLLERR))
            TakeOutput(stream);
    if (watch[2].revents & POLLIN)
        Reap();
    return true;
}

std::optional<STimedTextLine>
CChildProcess::WaitForTextLine(const std::function<bool(const std::string&)>& accept,
                               std::chrono::milliseconds timeout)
{
    const auto deadline = CClock::now() + timeout;
    for (;;) {
        // m_linesSeen lasts between calls, so a line that was rejected or returned is not offered
        // again. Lines are tested before the deadline, so one read by the last Pump still counts.
        for (; m_linesSeen < m_textLines.size(); ++m_linesSeen)
            if (accept(m_textLines[m_linesSeen].text))
                return m_textLines[m_linesSeen++];
        if (CClock::now() >= deadline || !Pump(deadline))
            return std::nullopt;
    }
}

void CChildProcess::Signal(int signalNumber)
{
    if (m_pid > 0 && !m_exit)
        ::kill(m_pid, signalNumber);
}

SChildExit CChildProcess::Wait(std::chrono::milliseconds timeout)
{
    if (m_pid <= 0)
        return {};
    auto deadline = CClock::now() + timeout;
    bool killed = false;
    for (;;) {
        if (!Pump(deadline))
            break;
        if (CClock::now() >= deadline) {
            // With m_exit set, a descendant may still hold the pipes open; the wait then ends at
            // the deadline without a kill.
            if (killed || m_exit)
                break;
            // Overdue: ended by force, and reported as not having exited by itself.
            ::kill(m_pid, SIGKILL);
            killed = true;
            // Five more seconds to drain the output and see the exit after the kill.
            deadline = CClock::now() + std::chrono::seconds(5);
        }
    }
    if (!m_exit)
        Reap();
    return *m_exit;
}

std::string Transcript(const CChildProcess& process, std::size_t lastLines)
{
    const std::vector<STimedTextLine>& lines = process.TextLines();
    std::string text;
    // Taking the smaller number first keeps the unsigned subtraction from wrapping: 3 lines with
    // lastLines 10 start at 0, 30 lines start at 20.
    for (std::size_t i = lines.size() - std::min(lines.size(), lastLines); i < lines.size(); ++i)
        text += "\n  " + lines[i].text;
    return text;
}
