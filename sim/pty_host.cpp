#include "sim/pty_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>
#include <system_error>
#include <vector>

namespace {

using CClock = std::chrono::steady_clock;

std::string SystemText(int code)
{
    return std::error_code(code, std::generic_category()).message();
}

bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// The master is raw so that nothing the model sends or receives is translated or echoed; the
// slave starts as a serial port does, raw at the line rate, until the updater sets its own.
bool MakeRaw(int fd, bool lineRate)
{
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0)
        return false;
    ::cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (lineRate) {
        ::cfsetispeed(&settings, B19200);
        ::cfsetospeed(&settings, B19200);
    }
    return ::tcsetattr(fd, TCSANOW, &settings) == 0;
}

// When each byte handed to one direction of the line has been carried across it. Times are
// counted from the start of a burst, so rounding never accumulates and a long transfer keeps
// the exact line rate; without pacing a byte is across the moment it is handed over.
class CLineSchedule {
public:
    explicit CLineSchedule(bool pace) : m_pace(pace) {}

    CClock::time_point Carry(CClock::time_point handedOver)
    {
        if (!m_pace)
            return handedOver;
        if (m_count == 0 || handedOver >= m_burstStart + CPtyHost::LineTime(m_count)) {
            m_burstStart = handedOver;   // the line was idle: a new burst
            m_count = 0;
        }
        ++m_count;
        return m_burstStart + CPtyHost::LineTime(m_count);
    }

private:
    bool m_pace;
    CClock::time_point m_burstStart{};
    std::uint64_t m_count = 0;
};

struct STimedByte {
    CClock::time_point due;
    std::uint8_t byte;
};

}   // namespace

std::chrono::nanoseconds CPtyHost::LineTime(std::uint64_t byteCount)
{
    return std::chrono::nanoseconds(byteCount * kBitsPerByte * 1'000'000'000ull / kBaudRate);
}

CPtyHost::CPtyHost(CProgrammerModel& model, SPtyHostOptions options)
    : m_model(model), m_options(std::move(options))
{}

CPtyHost::~CPtyHost()
{
    Stop();
}

bool CPtyHost::Start(std::string* error)
{
    if (m_thread.joinable() || m_master.IsOpen())
        return Fail(error, "the pty host is already running");
    m_hungUp = false;
    if (!OpenLine(error))
        return false;
    if (!PublishSymlink(error) || !StartServing(error)) {
        CloseLine();
        RemoveSymlink();
        return false;
    }
    return true;
}

void CPtyHost::Stop()
{
    StopServing();
    CloseLine();
    RemoveSymlink();
}

// The symbolic link stays in place throughout and is replaced once the new pty is there.
bool CPtyHost::Reconnect(std::string* error)
{
    StopServing();
    CloseLine();
    m_model.Reconnect();
    m_hungUp = false;
    if (!OpenLine(error) || !PublishSymlink(error) || !StartServing(error)) {
        CloseLine();
        return false;
    }
    return true;
}

bool CPtyHost::WaitForHangUp(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_hangUpMutex);
    return m_hangUpSignal.wait_for(lock, timeout, [this] { return m_hungUp.load(); });
}

bool CPtyHost::OpenLine(std::string* error)
{
    m_master = CFileDescriptor(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!m_master.IsOpen())
        return Fail(error, "cannot open a pseudo-terminal: " + SystemText(errno));
    char name[128] = {};
    const int master = m_master.Get();
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        ::ptsname_r(master, name, sizeof name) != 0 || !MakeRaw(master, false) ||
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK) != 0) {
        const int code = errno;
        CloseLine();
        return Fail(error, "cannot set up the pseudo-terminal: " + SystemText(code));
    }
    // Packet mode: flushes made on the slave reach us in line with the data (see Serve).
    int packet = 1;
    if (::ioctl(master, TIOCPKT, &packet) != 0) {
        const int code = errno;
        CloseLine();
        return Fail(error, "cannot set up the pseudo-terminal: " + SystemText(code));
    }
    m_slavePath = name;
    m_slaveKeeper = CFileDescriptor(::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!m_slaveKeeper.IsOpen() || !MakeRaw(m_slaveKeeper.Get(), true)) {
        const int code = errno;
        CloseLine();
        return Fail(error, "cannot open " + m_slavePath + ": " + SystemText(code));
    }
    // A pty has no DTR signal, so the programmer cannot see the pulse that resets it at the start
    // of every press. The updater opens the port (and flushes it) just before that pulse: the
    // open and the flush together stand in for it.
    m_opens = CFileDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!m_opens.IsOpen() || ::inotify_add_watch(m_opens.Get(), name, IN_OPEN) < 0) {
        const int code = errno;
        CloseLine();
        return Fail(error, "cannot watch " + m_slavePath + ": " + SystemText(code));
    }
    return true;
}

bool CPtyHost::SlaveWasOpened()
{
    bool opened = false;
    alignas(inotify_event) char events[4096];
    while (::read(m_opens.Get(), events, sizeof events) > 0)
        opened = true;
    return opened;
}

void CPtyHost::CloseLine()
{
    // Closing the master hangs up every descriptor on the slave, the updater's included.
    m_master.Close();
    m_slaveKeeper.Close();
    m_opens.Close();
}

// Replaced by rename, so a program opening the symbolic link sees the old pty or the new, never
// none. Only a symbolic link is ever replaced: a file of the user's at that path is left alone.
bool CPtyHost::PublishSymlink(std::string* error)
{
    const std::string& symlinkPath = m_options.symlinkPath;
    if (symlinkPath.empty())
        return true;
    struct stat status {};
    if (::lstat(symlinkPath.c_str(), &status) == 0 && !S_ISLNK(status.st_mode))
        return Fail(error, symlinkPath + " exists and is not a symbolic link; not replacing it");
    const std::string fresh = symlinkPath + ".new";
    if (::lstat(fresh.c_str(), &status) == 0) {
        if (!S_ISLNK(status.st_mode))
            return Fail(error, fresh + " exists and is not a symbolic link; not replacing it");
        ::unlink(fresh.c_str());
    }
    if (::symlink(m_slavePath.c_str(), fresh.c_str()) != 0)
        return Fail(error, "cannot create " + fresh + ": " + SystemText(errno));
    if (::rename(fresh.c_str(), symlinkPath.c_str()) != 0) {
        const int code = errno;
        ::unlink(fresh.c_str());
        return Fail(error, "cannot replace " + symlinkPath + ": " + SystemText(code));
    }
    m_symlinkPublished = true;
    return true;
}

// Only while the symbolic link is still ours: someone may have pointed it elsewhere meanwhile.
void CPtyHost::RemoveSymlink()
{
    if (!m_symlinkPublished)
        return;
    m_symlinkPublished = false;
    char target[256] = {};
    const ssize_t length = ::readlink(m_options.symlinkPath.c_str(), target, sizeof target - 1);
    if (length > 0 && std::string(target, static_cast<std::size_t>(length)) == m_slavePath)
        ::unlink(m_options.symlinkPath.c_str());
}

bool CPtyHost::StartServing(std::string* error)
{
    if (!OpenPipe(m_wake, O_CLOEXEC | O_NONBLOCK))
        return Fail(error, "cannot create the host's wake-up pipe: " + SystemText(errno));
    m_thread = std::thread(&CPtyHost::Serve, this);
    return true;
}

void CPtyHost::StopServing()
{
    if (m_thread.joinable()) {
        const std::uint8_t stop = 1;
        (void)!::write(m_wake[1].Get(), &stop, 1);
        m_thread.join();
    }
    m_wake[0].Close();
    m_wake[1].Close();
}

void CPtyHost::MarkHungUp()
{
    // Known as hung up before the updater can see it: whoever sees the dead line and asks then
    // gets the true answer.
    {
        std::lock_guard<std::mutex> lock(m_hangUpMutex);
        m_hungUp = true;
    }
    CloseLine();
    m_hangUpSignal.notify_all();
}

// What the serving thread carries between its steps: the bytes on their way in each direction,
// each due when the line has carried it.
struct CPtyHost::SServeState {
    explicit SServeState(bool pace) : inbound(pace), outbound(pace) {}

    std::deque<STimedByte> toModel;     // bytes the updater wrote, due when the line carried them
    std::deque<STimedByte> toUpdater;   // the model's replies, due when they may leave
    CLineSchedule inbound;
    CLineSchedule outbound;
    std::vector<std::uint8_t> chunk = std::vector<std::uint8_t>(4096);
    std::vector<std::uint8_t> request;
    std::vector<std::uint8_t> reply;
    bool outputFull = false;   // the slave's input queue is full: wait until it drains
};

void CPtyHost::Serve()
{
    // Paced bytes leave on a timer; the kernel's default 50 us slack on every wake-up would add
    // up to a visible share of the line time over a road's thousand exchanges.
    if (m_options.pace)
        (void)::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    SServeState state(m_options.pace);

    for (;;) {
        HandDueBytesToModel(state);
        const EServeStep sent = SendDueReplies(state);
        if (sent == EServeStep::kHangUp)
            return MarkHungUp();
        if (sent == EServeStep::kAgain)
            continue;   // more may be due already

        // The replies sent before the fault still go out; then the line goes dead.
        if (m_model.HungUp() && (state.toUpdater.empty() || state.outputFull))
            return MarkHungUp();

        const EServeStep waited = WaitForLine(state);
        if (waited == EServeStep::kStop)
            return;
        if (waited == EServeStep::kHangUp)
            return MarkHungUp();
    }
}

void CPtyHost::HandDueBytesToModel(SServeState& state)
{
    const auto now = CClock::now();
    state.request.clear();
    while (!state.toModel.empty() && state.toModel.front().due <= now) {
        state.request.push_back(state.toModel.front().byte);
        state.toModel.pop_front();
    }
    if (state.request.empty())
        return;
    state.reply.clear();
    m_model.Receive(state.request.data(), state.request.size(), state.reply);
    for (const std::uint8_t byte : state.reply)
        state.toUpdater.push_back({state.outbound.Carry(now), byte});
}

CPtyHost::EServeStep CPtyHost::SendDueReplies(SServeState& state)
{
    if (state.outputFull)
        return EServeStep::kGoOn;
    const std::size_t due = RepliesLeaving(state, CClock::now());
    if (due == 0)
        return EServeStep::kGoOn;
    for (std::size_t i = 0; i < due; ++i)
        state.chunk[i] = state.toUpdater[i].byte;
    const ssize_t n = ::write(m_master.Get(), state.chunk.data(), due);
    if (n > 0)
        state.toUpdater.erase(state.toUpdater.begin(), state.toUpdater.begin() + n);
    else if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK)
        state.outputFull = true;
    else if (errno != EINTR)
        return EServeStep::kHangUp;
    return EServeStep::kAgain;
}

std::size_t CPtyHost::RepliesLeaving(const SServeState& state, CClock::time_point now) const
{
    const std::size_t most = std::min(state.toUpdater.size(), state.chunk.size());
    std::size_t carried = 0;
    while (carried < most && state.toUpdater[carried].due <= now)
        ++carried;
    const auto latency = m_options.usbLatency;
    if (latency.count() == 0 || carried == 0)
        return carried;
    if (carried >= kUsbPacketBytes)
        return kUsbPacketBytes;
    return now >= state.toUpdater.front().due + latency ? carried : 0;
}

std::optional<CClock::time_point> CPtyHost::NextReplyLeaves(const SServeState& state) const
{
    if (state.toUpdater.empty() || state.outputFull)
        return std::nullopt;
    const auto latency = m_options.usbLatency;
    if (latency.count() == 0)
        return state.toUpdater.front().due;
    CClock::time_point leaves = state.toUpdater.front().due + latency;
    if (state.toUpdater.size() >= kUsbPacketBytes)
        leaves = std::min(leaves, state.toUpdater[kUsbPacketBytes - 1].due);
    return leaves;
}

CPtyHost::EServeStep CPtyHost::WaitForLine(SServeState& state)
{
    std::optional<CClock::time_point> next;
    if (!state.toModel.empty())
        next = state.toModel.front().due;
    if (const auto leaves = NextReplyLeaves(state); leaves && (!next || *leaves < *next))
        next = leaves;
    timespec wait{};
    if (next) {
        const auto left = std::max(CClock::duration::zero(), *next - CClock::now());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        wait.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        wait.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    }
    pollfd watch[2] = {
        {m_master.Get(), static_cast<short>(POLLIN | (state.outputFull ? POLLOUT : 0)), 0},
        {m_wake[0].Get(), POLLIN, 0},
    };
    if (::ppoll(watch, 2, next ? &wait : nullptr, nullptr) < 0)
        return errno == EINTR ? EServeStep::kGoOn : EServeStep::kHangUp;
    if (watch[1].revents)
        return EServeStep::kStop;
    if (watch[0].revents & POLLOUT)
        state.outputFull = false;
    if (watch[0].revents & POLLIN)
        return TakeLineInput(state);
    // Only when every slave descriptor is gone, ours included: the line cannot recover.
    if (watch[0].revents & (POLLHUP | POLLERR | POLLNVAL))
        return EServeStep::kHangUp;
    return EServeStep::kGoOn;
}

CPtyHost::EServeStep CPtyHost::TakeLineInput(SServeState& state)
{
    const ssize_t n = ::read(m_master.Get(), state.chunk.data(), state.chunk.size());
    if (n > 0 && state.chunk[0] != TIOCPKT_DATA) {
        // The updater flushed the bytes it had not read. Right after it opened the port that is
        // the start of a press, when a real programmer is reset by the DTR pulse: it stops
        // sending whatever it was still sending and forgets half a request. (A road's purge
        // later in the press resets nothing.) The open was noted before the flush was made, so
        // it is there to be seen now.
        if ((state.chunk[0] & TIOCPKT_FLUSHREAD) && SlaveWasOpened()) {
            state.toUpdater.clear();
            state.toModel.clear();
            state.outputFull = false;
            m_model.SetDtr(false);
        }
    } else if (n > 1) {
        const auto arrived = CClock::now();
        for (ssize_t i = 1; i < n; ++i)
            state.toModel.push_back(
                {state.inbound.Carry(arrived), state.chunk[static_cast<std::size_t>(i)]});
    } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        return EServeStep::kHangUp;
    }
    return EServeStep::kGoOn;
}
