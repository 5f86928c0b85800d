// korvel-sim: a KORVEL programmer on a pseudo-terminal, for trying the updater without hardware.
// It prints the path to give the updater as its port and serves until SIGINT or SIGTERM.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "image/firmware_build_text.h"
#include "image/firmware_image.h"
#include "sim/memory_dump.h"
#include "sim/programmer_model.h"
#include "sim/pty_host.h"

namespace {

// Also the status of --help and --version, which end before anything is started.
constexpr int kExitStopped = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// After a hang-up the device is "plugged in again" this long after, as a user would do it.
constexpr std::chrono::milliseconds kReplugDelay(1000);
// A run of one exchange kind is summed up when another kind comes or the line is quiet this long.
constexpr std::chrono::milliseconds kQuietAfter(1000);
// The longest the main loop waits for a signal before it looks at the line again. A run of
// exchanges is therefore summed up roughly 1.0 to 1.2 seconds after its last one.
constexpr std::chrono::milliseconds kTick(200);

// Filled by ParseArguments. `config` goes to the programmer model and `host` to the
// pseudo-terminal host; the other fields steer main itself.
struct SSimOptions {
    SSimConfig config;
    SPtyHostOptions host;
    std::string dumpDirectory;   // empty: no dumps
    int readyFd = -1;            // -1: nobody is told when it listens
    bool quiet = false;
    bool help = false;
    bool version = false;
};

std::string UsageText()
{
    std::string text =
        "Usage: korvel-sim [--state STATE] [--firmware-version N] [--bootloader-version DDD]\n"
        "                  [--fault RULE]... [--pace] [--usb-latency MS] [--symlink PATH]\n"
        "                  [--dump DIR] [--ready-fd N] [-q]\n"
        "       korvel-sim --help | --version\n"
        "\n"
        "A KORVEL programmer on a pseudo-terminal. Prints the path to give the updater as its\n"
        "port (\"korvel-sim: listening on /dev/pts/N\") and serves until Ctrl-C or SIGTERM.\n"
        "\n"
        "  --state STATE           what the programmer runs: firmware (default), bootloader,\n"
        "                          exhausted (no updates left) or silent (answers nothing)\n"
        "  --firmware-version N    the firmware version it reports, 0 to 999 (default 130;\n"
        "                          120 or lower takes the socket road)\n"
        "  --bootloader-version DDD  three digits answered to the bootloader query (default 180)\n"
        "  --fault RULE            bend one reply: KIND@EXCHANGE[:INDEX][+], e.g.\n"
        "                          silence@flash-verify:5 or hangup@probe. May be repeated.\n"
        "                          Kinds: silence, wrong, short, garbage, hangup, corrupt, "
        "repeat.\n"
        "                          After a hang-up the line comes back a second later on a new\n"
        "                          pty (use --symlink for a path that stays the same).\n"
        "  --pace                  carry bytes at the real 19200 baud instead of at once\n"
        "  --usb-latency MS        hold the programmer's bytes as a USB adapter does: until 62\n"
        "                          are waiting or MS milliseconds (1 to 255) have passed since\n"
        "                          the first of them came (16 is an adapter's default, 1 its\n"
        "                          low-latency mode)\n"
        "  --symlink PATH          keep a symbolic link at PATH pointing at the current pty\n"
        "  --ready-fd N            once it listens, write the path to give the updater (PATH of\n"
        "                          --symlink, or else the pty) and a newline to descriptor N,\n"
        "                          then close it: a script reads it instead of waiting for it\n"
        "  --dump DIR              after each road, and on stopping, write what the programmer\n"
        "                          holds into DIR (made when missing) as Intel HEX:\n"
        "                          program-memory.hex, eeprom.hex (the bootloader road) and\n"
        "                          socket-chip.hex (the socket road)\n"
        "  -q, --quiet             no line for the exchanges as they are served\n"
        "  -V, --version           the version and the firmware this build carries\n"
        "  -h, --help              this help\n"
        "\n"
        "Exchanges:";
    std::string line;
    for (const auto& name : ExchangeKindNames()) {
        if (line.size() + name.size() > 76) {
            text += line + "\n ";
            line.clear();
        }
        line += " " + name;
    }
    text +=
        line +
        "\n\nExit status: 0 stopped by a signal, 1 the pty or the dump folder could not be set\n"
        "up, 2 bad usage.\n";
    return text;
}

// Matches the whole word, case included. On an unknown name *state is left as it was.
bool ParseState(const std::string& text, ESimState* state)
{
    const std::pair<const char*, ESimState> states[] = {
        {"firmware", ESimState::kFirmware},
        {"bootloader", ESimState::kBootloader},
        {"exhausted", ESimState::kExhausted},
        {"silent", ESimState::kSilent},
    };
    for (const auto& [name, value] : states)
        if (text == name) {
            *state = value;
            return true;
        }
    return false;
}

// The length limit is what lets callers use std::stoul and std::stoi without a range check: at
// most four digits always fit, and a minimum of one keeps out the empty text, on which they would
// throw.
bool IsDigits(const std::string& text, std::size_t minLength, std::size_t maxLength)
{
    if (text.size() < minLength || text.size() > maxLength)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool ParseArguments(const std::vector<std::string>& args, SSimOptions* options, std::string* error)
{
    SSimOptions parsed;
    // A programmer whose bootloader takes this build's challenge answers.
    parsed.config.responseKey = BootloaderResponseKey();
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool hasValue = false;
        if (const auto equals = arg.find('=');
            arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg.resize(equals);
            hasValue = true;
        }
        const auto takeValue = [&]() {
            if (!hasValue && i + 1 < args.size()) {
                value = args[++i];
                hasValue = true;
            }
            if (!hasValue)
                *error = arg + " needs a value";
            return hasValue;
        };
        if (arg == "--state") {
            if (!takeValue())
                return false;
            if (!ParseState(value, &parsed.config.state)) {
                *error =
                    "unknown state \"" + value + "\" (firmware, bootloader, exhausted, silent)";
                return false;
            }
        } else if (arg == "--firmware-version") {
            if (!takeValue())
                return false;
            if (!IsDigits(value, 1, 3)) {
                *error = "--firmware-version takes a number from 0 to 999, not \"" + value + "\"";
                return false;
            }
            parsed.config.firmwareVersion = static_cast<unsigned>(std::stoul(value));
        } else if (arg == "--bootloader-version") {
            if (!takeValue())
                return false;
            if (!IsDigits(value, 3, 3)) {
                *error = "--bootloader-version takes three digits, not \"" + value + "\"";
                return false;
            }
            parsed.config.bootloaderVersion = value;
        } else if (arg == "--fault") {
            if (!takeValue())
                return false;
            SFaultRule rule;
            if (!ParseFaultRule(value, &rule, error))
                return false;
            parsed.config.faults.push_back(rule);
        } else if (arg == "--usb-latency") {
            if (!takeValue())
                return false;
            const unsigned long ms = IsDigits(value, 1, 3) ? std::stoul(value) : 0;
            if (ms < 1 || ms > 255) {
                *error = "--usb-latency takes milliseconds from 1 to 255, not \"" + value + "\"";
                return false;
            }
            parsed.host.usbLatency = std::chrono::milliseconds(ms);
        } else if (arg == "--symlink" || arg == "--link") {   // --link: its old spelling
            if (!takeValue())
                return false;
            if (value.empty()) {
                *error = arg + " needs a path";
                return false;
            }
            parsed.host.symlinkPath = value;
        } else if (arg == "--dump") {
            if (!takeValue())
                return false;
            if (value.empty()) {
                *error = "--dump needs a directory";
                return false;
            }
            parsed.dumpDirectory = value;
        } else if (arg == "--ready-fd") {
            if (!takeValue())
                return false;
            // Checked now, so that a descriptor the caller forgot to pass is bad usage, said
            // before anything starts, not a reader left waiting.
            const int fd = IsDigits(value, 1, 4) ? std::stoi(value) : -1;
            if (fd < 0 || ::fcntl(fd, F_GETFD) < 0) {
                *error = "--ready-fd takes an open file descriptor, not \"" + value + "\"";
                return false;
            }
            parsed.readyFd = fd;
        } else if (arg == "--pace" && !hasValue) {
            parsed.host.pace = true;
        } else if ((arg == "-q" || arg == "--quiet") && !hasValue) {
            parsed.quiet = true;
        } else if ((arg == "-h" || arg == "--help") && !hasValue) {
            parsed.help = true;
        } else if ((arg == "-V" || arg == "--version") && !hasValue) {
            parsed.version = true;
        } else {
            *error = "unknown argument \"" + args[i] + "\"";
            return false;
        }
    }
    *options = parsed;
    return true;
}

// What the simulator tells its user. Exchanges are reported from the host's serving thread and
// everything else from the main thread, so every line goes through one lock. A run of one kind
// (a road sends hundreds of flash-write frames) shows as its first exchange and a count.
class CServeLog {
public:
    explicit CServeLog(bool quiet) : m_quiet(quiet) {}

    // A run still being counted is closed first, so its total is printed above the message that
    // interrupts it.
    void Say(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        EndRun();
        Print(text);
    }

    // Three flash-write exchanges and then a probe print "flash-write", "flash-write (3 in a row)"
    // and "probe". m_quiet is read without the lock because nothing changes it after construction.
    void NoteExchange(const std::string& kind)
    {
        if (m_quiet)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastExchange = std::chrono::steady_clock::now();
        // m_kind keeps its text after a run has ended, so m_run has to be tested too: the same
        // kind coming after a pause or a message starts a new run and is printed again.
        if (m_run > 0 && kind == m_kind) {
            ++m_run;
            return;
        }
        EndRun();
        m_kind = kind;
        m_run = 1;
        Print(kind);
    }

    // Called by the main loop on its ticks, since no further exchange may ever come to close the
    // last run.
    void EndRunIfQuiet()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_run > 0 && std::chrono::steady_clock::now() - m_lastExchange >= kQuietAfter)
            EndRun();
    }

private:
    // The caller must hold m_mutex; it is not recursive, so locking it here again would hang. A
    // run of one prints nothing more, its line being out already.
    void EndRun()
    {
        if (m_run > 1)
            Print(m_kind + " (" + std::to_string(m_run) + " in a row)");
        m_run = 0;
    }

    static void Print(const std::string& text)
    {
        // Flushed line by line, because output to a pipe or a file would otherwise sit in the
        // buffer while the simulator serves.
        std::printf("korvel-sim: %s\n", text.c_str());
        std::fflush(stdout);
    }

    bool m_quiet;
    std::mutex m_mutex;
    std::string m_kind;
    // Zero means that no run is open; m_kind and m_lastExchange count only while it is above zero.
    int m_run = 0;
    std::chrono::steady_clock::time_point m_lastExchange;
};

std::string ListeningText(const CPtyHost& host, const SPtyHostOptions& options)
{
    std::string text = "listening on " + host.SlavePath();
    if (!options.symlinkPath.empty())
        text += " (link " + options.symlinkPath + ")";
    return text;
}

// The port's path on `fd`, as Xvfb's -displayfd gives its display: whoever started the simulator
// reads one line and knows it listens. A reader that has gone must not end the simulator by
// SIGPIPE, so the signal is held back for the write and a pending one taken off.
void TellReady(int fd, const std::string& portPath)
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const std::string line = portPath + "\n";
    std::size_t written = 0;
    // A write to a pipe may take only part of the line or be interrupted by a signal, so it goes
    // on from `written`. Any other failure is reported and ends the loop, but the simulator keeps
    // serving.
    while (written < line.size()) {
        const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            std::fprintf(stderr, "korvel-sim: cannot write to --ready-fd %d: %s\n", fd,
                         std::strerror(errno));
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    const timespec now{};
    // With a zero timeout sigtimedwait only polls. The pending SIGPIPE has to be taken off before
    // the old mask returns, or unblocking it would deliver it and end the process.
    while (::sigtimedwait(&pipeSignal, nullptr, &now) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (fd > STDERR_FILENO)   // a standard stream stays open for the lines after it
        ::close(fd);
}

// True when SIGINT or SIGTERM came within `timeout`.
bool StopRequested(const sigset_t& stopSignals, std::chrono::milliseconds timeout)
{
    // The nanosecond part must stay below one second, hence the split: 200 ms gives 0 s and
    // 200,000,000 ns, 1000 ms gives 1 s and 0 ns.
    const timespec wait{static_cast<time_t>(timeout.count() / 1000),
                        static_cast<long>(timeout.count() % 1000) * 1'000'000};
    return ::sigtimedwait(&stopSignals, nullptr, &wait) > 0;
}

}   // namespace

int main(int argc, char** argv)
{
    SSimOptions options;
    std::string error;
    if (!ParseArguments(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        std::fprintf(stderr, "korvel-sim: %s\nTry 'korvel-sim --help'.\n", error.c_str());
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return kExitStopped;
    }
    if (options.version) {
        std::printf("korvel-sim %s\n%s", KORVEL_PROGRAM_VERSION, FirmwareBuildText().c_str());
        return kExitStopped;
    }

    // Blocked before the serving thread starts, so that only sigtimedwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    CServeLog log(options.quiet);
    CProgrammerModel model(options.config);
    std::size_t violationsShown = 0;
    const auto showViolations = [&] {
        for (; violationsShown < model.violations.size(); ++violationsShown)
            log.Say("protocol violation: " + model.violations[violationsShown]);
    };
    const auto dump = [&] {
        if (options.dumpDirectory.empty())
            return;
        std::string dumpError;
        if (DumpMemories(model, options.dumpDirectory, &dumpError))
            log.Say("memories written to " + options.dumpDirectory);
        else
            log.Say("cannot write the memories: " + dumpError);
    };
    model.onExchange = [&](const std::string& kind, int) {
        showViolations();
        log.NoteExchange(kind);
        // The road's last exchange: everything it writes is in place.
        if (EndsARoad(kind))
            dump();
    };

    if (!options.dumpDirectory.empty()) {
        // Made now rather than at the first dump, so that a folder that cannot be made is
        // reported before anyone runs a road against the simulator.
        std::error_code made;
        std::filesystem::create_directories(options.dumpDirectory, made);
        if (made) {
            std::fprintf(stderr, "korvel-sim: cannot make the dump folder %s: %s\n",
                         options.dumpDirectory.c_str(), made.message().c_str());
            return kExitFailed;
        }
    }

    CPtyHost host(model, options.host);
    if (!host.Start(&error)) {
        std::fprintf(stderr, "korvel-sim: %s\n", error.c_str());
        return kExitFailed;
    }
    log.Say(ListeningText(host, options.host));
    if (options.readyFd >= 0)
        TellReady(options.readyFd,
                  options.host.symlinkPath.empty() ? host.SlavePath() : options.host.symlinkPath);

    int status = kExitStopped;
    while (!StopRequested(stopSignals, kTick)) {
        log.EndRunIfQuiet();
        if (!host.HungUp())
            continue;
        log.Say("the line hung up; plugging back in");
        if (StopRequested(stopSignals, kReplugDelay))
            break;
        if (!host.Reconnect(&error)) {
            std::fprintf(stderr, "korvel-sim: %s\n", error.c_str());
            status = kExitFailed;
            break;
        }
        log.Say(ListeningText(host, options.host));
    }
    host.Stop();
    showViolations();
    dump();
    if (!options.quiet)
        log.Say("stopped");
    return status;
}
