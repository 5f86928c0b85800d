/*
 * Runs a program on a new pseudo-terminal and gathers what it shows into one growing string. The
 * child has the slave side as its three standard streams and the parent reads the master side, so
 * waiting for a text and waiting for the end both draw on the same read step. A process id of -1
 * means there is nothing to signal or reap.
 */
#include "tests/cli/terminal_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

CTerminalProgram::CTerminalProgram(const std::string& program, const std::vector<std::string>& args)
{
    int slave = -1;
    if (::openpty(&m_master, &slave, nullptr, nullptr, nullptr) != 0)
        return;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // If execv fails, the child leaves by _exit and runs none of the test process's exit handlers.
    // The parent closes its own copy of the slave, because while that stayed open the master would
    // not report the program's end.
    m_pid = ::fork();
    if (m_pid == 0) {
        for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            ::dup2(slave, stream);
        ::close(slave);
        ::close(m_master);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(slave);
}

void CTerminalProgram::Type(const std::string& text) const
{
    [[maybe_unused]] const ssize_t written = ::write(m_master, text.data(), text.size());
}

CTerminalProgram::~CTerminalProgram()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_master >= 0)
        ::close(m_master);
}

bool CTerminalProgram::ReadSome(int timeoutMs)
{
    pollfd screen{m_master, POLLIN, 0};
    if (m_master < 0 || ::poll(&screen, 1, timeoutMs) <= 0)
        return false;
    char buffer[4096];
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);   // EIO once the program is gone
    if (n <= 0) {
        m_ended = true;
        return false;
    }
    m_screen.append(buffer, std::size_t(n));
    return true;
}

bool CTerminalProgram::WaitForText(const std::string& text, int timeoutMs)
{
    constexpr int kLookMs = 10;
    for (int waited = 0; m_screen.find(text) == std::string::npos; waited += kLookMs) {
        if (waited >= timeoutMs || m_ended)
            return false;
        ReadSome(kLookMs);
    }
    return true;
}

void CTerminalProgram::Signal(int signal) const
{
    if (m_pid > 0)
        ::kill(m_pid, signal);
}

int CTerminalProgram::Wait(int quietMs)
{
    if (m_pid <= 0)
        return -1;
    while (ReadSome(quietMs)) {
    }
    int status = 0;
    // Zero means the child still runs, as after a quiet spell; the SIGKILL then makes the result
    // -1.
    if (::waitpid(m_pid, &status, WNOHANG) == 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
    }
    // The id is reaped and may be given to another process, so the destructor must not signal it.
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
