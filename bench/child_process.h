#pragma once
// A program of the project run as a user runs it, with the figures a benchmark wants from the
// outside: the lines it printed and when, launch-to-exit time, and its peak memory.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "file_descriptor/file_descriptor.h"
#include "station/text_line_buffer.h"

struct STimedTextLine {
    std::string text;
    double seconds = 0;   // since launch, when the line was read
};

struct SChildExit {
    bool exited = false;   // ended by itself (not by a signal)
    int exitCode = -1;
    double seconds = 0;         // launch to exit
    long peakRssKiB = 0;        // the peak resident set of the child or of its largest descendant
    double cpuSeconds = 0;      // user + system of the child and of the descendants it waited for
    double ownCpuSeconds = 0;   // user + system of the child alone
    // The times the child and the descendants it waited for went to sleep and were woken
    // (voluntary context switches): a wait that ends on a byte, a timer or a signal.
    long wakeUps = 0;
};

class CChildProcess {
public:
    CChildProcess() = default;
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Starts `argv[0]` (a path) with stdin from /dev/null and stdout and stderr read by us,
    // with `environment` ("NAME=value") added to ours, in `directory` (empty: ours).
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const std::string& directory, std::string* error);
    // Reads output until a line of stdout or stderr satisfies `accept`; none when the program
    // ended or `timeout` passed first.
    std::optional<STimedTextLine>
    WaitForTextLine(const std::function<bool(const std::string&)>& accept,
                    std::chrono::milliseconds timeout);
    void Signal(int signalNumber);
    // While it runs, for a look at it from outside (/proc); -1 before a start.
    pid_t Pid() const { return m_pid; }
    // Reads the rest of the output and reaps the program; kills it once `timeout` has passed.
    SChildExit Wait(std::chrono::milliseconds timeout);

    // Every line so far, stdout and stderr in the order they were read.
    const std::vector<STimedTextLine>& TextLines() const { return m_textLines; }

private:
    // Reads what is there, waiting at most until `deadline`; false once the program has ended
    // and its output is drained.
    bool Pump(std::chrono::steady_clock::time_point deadline);
    void TakeOutput(int stream);
    void Reap();
    double SinceLaunch() const;

    pid_t m_pid = -1;
    CFileDescriptor m_pidFd;
    CFileDescriptor m_output[2];   // stdout, stderr
    CTextLineBuffer m_partial[2];
    std::vector<STimedTextLine> m_textLines;
    std::size_t m_linesSeen = 0;
    std::chrono::steady_clock::time_point m_launch;
    std::optional<SChildExit> m_exit;
};

// What `process` printed, a line of text each indented under the failure that quotes it: the
// last `lastLines` of them (all by default), which is where a station's summary rows are.
std::string Transcript(const CChildProcess& process, std::size_t lastLines = SIZE_MAX);
