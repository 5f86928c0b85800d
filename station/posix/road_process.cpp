#include "station/road_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "file_descriptor/file_descriptor.h"

extern char** environ;

namespace {

// The event pipe sits at this descriptor in the road's process.
constexpr int kEventFd = 3;
constexpr int kFirstPipeFd = 10;

bool MakePipe(CFileDescriptor* readEnd, CFileDescriptor* writeEnd)
{
    int ends[2];
    // Close-on-exec: no road's process may hold another road's pipe, or its end never shows.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    // Above the descriptors the spawn puts in place (0 to 3), so that none of them is moved
    // onto itself and keeps its close-on-exec.
    *readEnd = CFileDescriptor(::fcntl(ends[0], F_DUPFD_CLOEXEC, kFirstPipeFd));
    *writeEnd = CFileDescriptor(::fcntl(ends[1], F_DUPFD_CLOEXEC, kFirstPipeFd));
    ::close(ends[0]);
    ::close(ends[1]);
    return readEnd->Get() >= 0 && writeEnd->Get() >= 0;
}

}   // namespace

struct CRoadProcess::SPlatform {
    pid_t pid = -1;
    CFileDescriptor events;   // read end
    CFileDescriptor orders;   // write end
};

CRoadProcess::CRoadProcess() : m_platform(std::make_unique<SPlatform>()) {}

CRoadProcess::~CRoadProcess()
{
    if (m_platform->pid > 0) {
        Kill();
        Wait();
    }
}

bool CRoadProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         std::string* error)
{
    // Orders to a road's process that has gone must not end the station.
    std::signal(SIGPIPE, SIG_IGN);
    CFileDescriptor eventsRead, eventsWrite, ordersRead, ordersWrite;
    if (!MakePipe(&eventsRead, &eventsWrite) || !MakePipe(&ordersRead, &ordersWrite)) {
        *error = std::strerror(errno);
        return false;
    }
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back("--events-fd");
    argv.push_back(std::to_string(kEventFd));
    std::vector<char*> pointers;
    for (std::string& arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ordersRead.Get(), STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, eventsWrite.Get(), kEventFd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    // The station's pid, so that the road can tell when the station is gone (its parent-death
    // signal is set once it runs, and the station may have gone before that).
    std::vector<std::string> environment{"KORVEL_STATION_PID=" + std::to_string(::getpid())};
    for (char** variable = environ; *variable; ++variable)
        if (std::strncmp(*variable, "KORVEL_STATION_PID=", 19) != 0)
            environment.emplace_back(*variable);
    std::vector<char*> environmentPointers;
    for (std::string& variable : environment)
        environmentPointers.push_back(variable.data());
    environmentPointers.push_back(nullptr);
    const int result = ::posix_spawn(&m_platform->pid, program.c_str(), &actions, &attributes,
                                     pointers.data(), environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        m_platform->pid = -1;
        *error = std::strerror(result);
        return false;
    }
    m_platform->events = std::move(eventsRead);
    m_platform->orders = std::move(ordersWrite);
    return true;
}

std::size_t CRoadProcess::ReadEvents(char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(m_platform->events.Get(), buffer, size);
        if (got < 0 && errno == EINTR)
            continue;
        return got > 0 ? std::size_t(got) : 0;
    }
}

void CRoadProcess::Send(const std::string& line)
{
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t written =
        ::write(m_platform->orders.Get(), text.data(), text.size());
}

void CRoadProcess::EndAtOnce()
{
    if (m_platform->pid > 0)
        ::kill(m_platform->pid, SIGTERM);
}

long CRoadProcess::Id() const
{
    return m_platform->pid;
}

void CRoadProcess::Kill()
{
    if (m_platform->pid > 0)
        ::kill(m_platform->pid, SIGKILL);
}

SRoadExit CRoadProcess::Wait()
{
    SRoadExit exit;
    if (m_platform->pid <= 0)
        return exit;
    int status = 0;
    while (::waitpid(m_platform->pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_platform->pid = -1;
    m_platform->orders = CFileDescriptor();
    if (WIFEXITED(status)) {
        exit.exited = true;
        exit.code = WEXITSTATUS(status);
        exit.how = "exit status " + std::to_string(exit.code);
    } else if (WIFSIGNALED(status)) {
        exit.how = "killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
                   ::strsignal(WTERMSIG(status)) + ")";
    }
    return exit;
}
