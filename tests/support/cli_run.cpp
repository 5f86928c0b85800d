/*
 * Starts programs for tests by fork and exec and gathers what they print, in two ways. A
 * foreground run drains two pipes until both close or a deadline passes, then reaps the child and
 * hands back a result. A background run sends both output streams to one temporary file that can
 * be read while the program works, and keeps the pid until a wait reaps it. The simulator's
 * wrapper builds on the background run and learns the port through an extra pipe handed over at
 * start.
 */
#include "tests/support/cli_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "services/window_texts.h"

namespace {

// The newlines are dropped and a final one adds no empty line: "a\n\nb\n" gives "a", "" and "b",
// and empty text gives no lines.
std::vector<std::string> TextLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The descriptor number a background program is handed `passedFd` under.
constexpr int kPassedFd = 3;

}   // namespace

void CArgv::Exec() const
{
    ::execv(m_argv[0], m_argv.data());
    ::_exit(127);
}

std::vector<std::string> SCliResult::OutTextLines() const
{
    return TextLines(out);
}

std::vector<std::string> SCliResult::ErrTextLines() const
{
    return TextLines(err);
}

// Without the variable the path is relative to the current directory, such as
// "./cli/korvel-update".
std::string BuiltProgram(const std::string& relativePath)
{
    const char* dir = std::getenv("KORVEL_BUILD_DIR");
    return std::string(dir ? dir : ".") + "/" + relativePath;
}

// Both pipes are read while the child runs, because a child that fills a pipe nobody empties
// blocks and never exits. A program that cannot be executed shows up as exit code 127, from
// CArgv::Exec.
SCliResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workingDirectory, int timeoutSeconds)
{
    SCliResult result;
    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
        return result;
    const CArgv argv(program, args);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        // Done in the child, so the test's own directory stays put. A relative `program` is looked
        // up after this, from the new directory. 126 tells a failed chdir from a failed exec.
        if (!workingDirectory.empty() && ::chdir(workingDirectory.c_str()) != 0)
            ::_exit(126);
        argv.Exec();
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // One deadline for the whole run: output that keeps coming does not extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    // Pipes that have not yet reached their end; the loop is over when both have.
    int open = 2;
    bool killed = false;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            ::kill(pid, SIGKILL);
            killed = true;
            break;
        }
        if (::poll(fds, 2, int(left)) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, std::size_t(n));
            } else {
                ::close(fds[i].fd);
                // poll ignores a negative descriptor, so the other pipe can go on alone.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // Still open here only when the deadline or a poll error ended the loop.
    for (auto& fd : fds)
        if (fd.fd >= 0)
            ::close(fd.fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A run that timed out keeps -1 even if the child managed to exit by itself just before the
    // kill.
    if (!killed && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

SCliResult RunCli(const std::vector<std::string>& args, const std::string& workingDirectory,
                  int timeoutSeconds)
{
    SCliResult result =
        RunProgram(BuiltProgram("cli/korvel-update"), args, workingDirectory, timeoutSeconds);
    const std::string notice = std::string(kDemonstrationImageText) + "\n";
    // Each pass removes one notice and searches the shortened text again, so two notices leave a
    // count of 2 and none in `err`.
    for (std::size_t at; (at = result.err.find(notice)) != std::string::npos;) {
        result.err.erase(at, notice.size());
        ++result.demonstrationNotices;
    }
    return result;
}

CBackgroundProgram::CBackgroundProgram(const std::string& program,
                                       const std::vector<std::string>& args, int passedFd,
                                       int inputFd)
{
    // mkstemp writes the chosen name over the X's, so the path is copied from `pattern` only after
    // the call.
    char pattern[] = "/tmp/korvel-output-XXXXXX";
    const int output = ::mkstemp(pattern);
    m_outputFile = pattern;
    const CArgv argv(program, args);
    // Opened only when no stdin was given. Close-on-exec drops this descriptor in the program,
    // while its dup2 copy on stdin survives.
    const int devNull = inputFd >= 0 ? -1 : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(output, STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
        ::dup2(inputFd >= 0 ? inputFd : devNull, STDIN_FILENO);
        if (passedFd >= 0) {
            // dup2 clears close-on-exec, except onto itself.
            if (passedFd == kPassedFd)
                ::fcntl(kPassedFd, F_SETFD, 0);
            else
                ::dup2(passedFd, kPassedFd);
        }
        argv.Exec();
    }
    ::close(output);
    if (devNull >= 0)
        ::close(devNull);
}

// Reaps the program before its output file is removed. After an earlier Wait or Stop, only the
// removal is left to do.
CBackgroundProgram::~CBackgroundProgram()
{
    Stop();
    ::unlink(m_outputFile.c_str());
}

// Looks every 10 ms, first at once: a timeout of 25 looks at 0, 10 and 20 ms, and a timeout of 0
// never looks.
bool CBackgroundProgram::WaitFor(const std::string& path, int timeoutMs) const
{
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (::access(path.c_str(), F_OK) == 0)
            return true;
        ::usleep(10000);
    }
    return false;
}

int CBackgroundProgram::Stop()
{
    Signal(SIGTERM);
    return Wait();
}

void CBackgroundProgram::Signal(int signal) const
{
    // The test matters: kill with -1 would signal every process the user may signal.
    if (m_pid > 0)
        ::kill(m_pid, signal);
}

int CBackgroundProgram::Wait()
{
    if (m_pid <= 0)
        return -1;
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    // Forgets the reaped pid, which the system may give to another process; later calls to Signal
    // do nothing and to Wait return -1.
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string CBackgroundProgram::Output() const
{
    std::string text;
    if (FILE* file = std::fopen(m_outputFile.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

CSimProgram::CSimProgram(const std::vector<std::string>& args, int timeoutMs)
{
    int ready[2] = {-1, -1};
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return;
    std::vector<std::string> withReady = args;
    withReady.insert(withReady.end(), {"--ready-fd", std::to_string(kPassedFd)});
    // The program gets a copy of the write end as descriptor 3. The test's own copy is closed
    // right after, or a simulator that died early would never show as end of file below.
    m_program =
        std::make_unique<CBackgroundProgram>(BuiltProgram("sim/korvel-sim"), withReady, ready[1]);
    ::close(ready[1]);
    // One line, then the simulator closes its end; an end without a line: it never listened.
    std::string said;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Recomputed on each pass, so interrupted polls and partial lines share the one timeout.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd watch{ready[0], POLLIN, 0};
        const int polled = ::poll(&watch, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            break;
        char buffer[256];
        const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        said.append(buffer, static_cast<std::size_t>(n));
        if (said.find('\n') != std::string::npos)
            break;
    }
    ::close(ready[0]);
    // Only a complete line counts: "/dev/pts/5\n" gives the port "/dev/pts/5", while text cut off
    // before its newline leaves it empty.
    if (const auto end = said.find('\n'); end != std::string::npos)
        m_port = said.substr(0, end);
}
