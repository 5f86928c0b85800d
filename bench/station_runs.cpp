#include "bench/station_runs.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/sim_process.h"

extern char** environ;

namespace {

constexpr auto kSampleInterval = std::chrono::milliseconds(20);

// user + system time of one process alone, in seconds; fields 14 and 15 of /proc/PID/stat.
double ProcessCpuSeconds(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), {});
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

long StatusKiB(pid_t pid, const char* key)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(file, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    return 0;
}

std::vector<pid_t> Children(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> children;
    pid_t child = 0;
    while (file >> child)
        children.push_back(child);
    return children;
}

double TimevalSeconds(const timeval& time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

} // namespace

SStationRun RunStationRoads(const SPrograms& programs, int roads, bool paced)
{
    SStationRun run;
    // The simulators' ptys as adapters in a device folder of the run's own, and the station
    // started on all of them as --all takes them: a station of one is a station too, so the
    // ratio to it is the cost of the company alone.
    char devRoot[] = "/tmp/korvel-bench-dev-XXXXXX";
    if (!::mkdtemp(devRoot)) {
        run.failure = std::strerror(errno);
        return run;
    }
    const std::string byId = std::string(devRoot) + "/serial/by-id";
    std::filesystem::create_directories(byId);
    struct SRemove {
        std::string path;
        ~SRemove() { std::filesystem::remove_all(path); }
    } removeDevRoot {devRoot};
    std::vector<std::unique_ptr<CSimProcess>> sims;
    for (int i = 0; i < roads; ++i) {
        sims.push_back(std::make_unique<CSimProcess>());
        std::string error;
        if (!sims.back()->Start(programs.sim, SimArguments(ERoad::kBootloader, paced), &error)) {
            run.failure = error;
            return run;
        }
        std::filesystem::create_symlink(sims.back()->SlavePath(),
                                        byId + "/usb-KORVEL_sim-" + std::to_string(i) + "-if00");
    }
    std::vector<std::string> argv {programs.update, "--all", "--yes"};
    ::setenv("KORVEL_DEV_ROOT", devRoot, 1);
    char outputPath[] = "/tmp/korvel-bench-station-XXXXXX";
    const int output = ::mkstemp(outputPath);
    if (output < 0) {
        run.failure = std::strerror(errno);
        return run;
    }
    ::unlink(outputPath);
    std::vector<char*> pointers;
    for (std::string& arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const auto launch = std::chrono::steady_clock::now();
    const int spawned = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ::close(output);
        run.failure = std::strerror(spawned);
        return run;
    }

    // The station's own figures are read while it runs: once it has been reaped, the kernel
    // only tells its figures and its children's together.
    std::atomic<bool> ended {false};
    std::thread sampler([&] {
        while (!ended.load()) {
            const double cpu = ProcessCpuSeconds(pid);
            if (cpu >= 0)
                run.stationCpuSeconds = std::max(run.stationCpuSeconds, cpu);
            run.stationPeakKiB = std::max(run.stationPeakKiB, StatusKiB(pid, "VmHWM:"));
            long tree = StatusKiB(pid, "VmRSS:");
            for (const pid_t child : Children(pid))
                tree += StatusKiB(child, "VmRSS:");
            run.treePeakKiB = std::max(run.treePeakKiB, tree);
            std::this_thread::sleep_for(kSampleInterval);
        }
    });
    // Waited for without reaping, so the sampler can still read it at its very end.
    siginfo_t info {};
    ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
    ended = true;
    sampler.join();
    run.stationCpuSeconds = std::max(run.stationCpuSeconds, ProcessCpuSeconds(pid));
    int status = 0;
    rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - launch).count();
    // The reaped station's figures hold its road processes' (it waited for each of them).
    run.roadsCpuSeconds =
        TimevalSeconds(usage.ru_utime) + TimevalSeconds(usage.ru_stime) - run.stationCpuSeconds;
    run.roadPeakKiB = usage.ru_maxrss;

    std::string text;
    char chunk[4096];
    ssize_t got;
    ::lseek(output, 0, SEEK_SET);
    while ((got = ::read(output, chunk, sizeof chunk)) > 0)
        text.append(chunk, std::size_t(got));
    ::close(output);
    for (std::size_t at = text.find("Upgrade completed!\n"); at != std::string::npos;
         at = text.find("Upgrade completed!\n", at + 1)) {
        const std::size_t lineStart = text.rfind('\n', at) + 1;
        // A summary row ("PORT  bootloader  0:38  Upgrade completed!"), not an event line
        // ("PORT: Upgrade completed!").
        const std::size_t portEnd = text.find_first_of(": ", lineStart);
        if (portEnd < at && text[portEnd] == ' ')
            ++run.completed;
    }
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.completed == roads;
    if (!run.ok)
        run.failure = "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                      ", " + std::to_string(run.completed) + " of " + std::to_string(roads) +
                      " completed";
    return run;
}
