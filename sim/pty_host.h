#pragma once
// Puts a CProgrammerModel on a pseudo-terminal, so that the updater (or any serial program)
// opens the slave path as if a programmer were plugged in. The host keeps a descriptor of its
// own on the slave: the line then survives the updater opening and closing the port on every
// press, as a real adapter's device does. With pacing, bytes cross the line no faster than the
// real 19200 baud would carry them (10 bits a byte), in both directions at once. With a USB
// latency, the programmer's bytes then wait as in a USB adapter before the updater sees them.
//
// While the host runs, the model belongs to the serving thread; read its memories after Stop,
// or from its onExchange callback (which runs on that thread).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "file_descriptor/file_descriptor.h"
#include "serial/programmer_line.h"
#include "sim/programmer_model.h"

struct SPtyHostOptions {
    bool pace = false;         // carry bytes at the line rate of 19200 baud
    std::string symlinkPath;   // when set: a symbolic link kept pointing at the current slave
    // When not 0: the programmer's bytes toward the updater are held as a USB adapter holds
    // them, until a packet's worth is waiting or this long after the first held byte came.
    std::chrono::milliseconds usbLatency{0};
};

class CPtyHost {
public:
    // The line rate that pacing follows.
    static constexpr int kBaudRate = kLineBaudRate;
    static constexpr int kBitsPerByte = kLineBitsPerByte;
    // How long `byteCount` bytes take on the line.
    static std::chrono::nanoseconds LineTime(std::uint64_t byteCount);
    // The most data bytes a USB adapter sends the host in one packet (FTDI: 64 less two status
    // bytes); a full packet leaves at once, whatever its latency timer.
    static constexpr std::size_t kUsbPacketBytes = 62;

    explicit CPtyHost(CProgrammerModel& model, SPtyHostOptions options = {});
    ~CPtyHost();

    CPtyHost(const CPtyHost&) = delete;
    CPtyHost& operator=(const CPtyHost&) = delete;

    // Opens a pty and starts serving it. False with the reason in `error` (may be null).
    bool Start(std::string* error);
    // Stops serving and closes the line; the symbolic link, if any, is removed. Safe to call twice.
    void Stop();
    // After a hang-up: the device is plugged in again. A fresh pty (a new slave path; the symbolic
    // link follows it) and a model that has forgotten the half-received request.
    bool Reconnect(std::string* error);

    // The path a serial program opens, e.g. "/dev/pts/4".
    const std::string& SlavePath() const { return m_slavePath; }
    // A fault rule hung the line up (or the pty failed): the master is closed and the updater
    // sees a hang-up until Reconnect.
    bool HungUp() const { return m_hungUp; }
    // Waits until the line hangs up; false when `timeout` passes first.
    bool WaitForHangUp(std::chrono::milliseconds timeout);

private:
    bool OpenLine(std::string* error);
    void CloseLine();
    bool PublishSymlink(std::string* error);
    void RemoveSymlink();
    bool StartServing(std::string* error);
    void StopServing();
    // The serving thread's loop, and its steps.
    struct SServeState;
    enum class EServeStep { kGoOn, kAgain, kStop, kHangUp };
    using CClock = std::chrono::steady_clock;
    void Serve();
    void HandDueBytesToModel(SServeState& state);
    EServeStep SendDueReplies(SServeState& state);
    // How many of the replies waiting may leave now: those the line has carried, or, behind a
    // USB adapter, a full packet of them or all once the first has waited out the latency.
    std::size_t RepliesLeaving(const SServeState& state, CClock::time_point now) const;
    // When the next reply may leave, if one is waiting.
    std::optional<CClock::time_point> NextReplyLeaves(const SServeState& state) const;
    EServeStep WaitForLine(SServeState& state);
    EServeStep TakeLineInput(SServeState& state);
    void MarkHungUp();
    bool SlaveWasOpened();

    CProgrammerModel& m_model;
    SPtyHostOptions m_options;
    CFileDescriptor m_master;
    CFileDescriptor m_slaveKeeper;   // our own slave descriptor, held for the life of the line
    CFileDescriptor m_wake[2];       // a byte in the pipe asks the serving thread to stop
    CFileDescriptor m_opens;         // inotify: the updater opened the slave (a new press)
    std::string m_slavePath;
    bool m_symlinkPublished = false;
    std::thread m_thread;
    std::atomic<bool> m_hungUp{false};
    std::mutex m_hangUpMutex;
    std::condition_variable m_hangUpSignal;
};
