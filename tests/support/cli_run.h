#pragma once
// Runs one of the project's programs (korvel-update, korvel-sim, ...) as a user would, and
// collects what it printed. The programs are found in the build tree that CTest names in
// KORVEL_BUILD_DIR.

#include <memory>
#include <string>
#include <vector>

// The argument vector for execv, made before the fork: a child of a process with other threads
// may only make async-signal-safe calls, and an allocation there can wait forever on a lock that
// another thread held at the fork (the sanitizers' allocator does). The strings must outlive it.
class CArgv {
public:
    CArgv(const std::string& program, const std::vector<std::string>& args)
    {
        m_argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& arg : args)
            m_argv.push_back(const_cast<char*>(arg.c_str()));
        m_argv.push_back(nullptr);
    }
    // In the forked child: runs the program, never returns.
    [[noreturn]] void Exec() const;

private:
    std::vector<char*> m_argv;
};

struct SCliResult {
    int exitCode = -1;   // -1 when it did not exit normally (killed, timed out)
    std::string out;     // stdout
    std::string err;     // stderr
    // RunCli: how many times korvel-update said, before a press, that the build carries the
    // demonstration image; those lines are taken out of `err`, so that every other test reads
    // the same stderr from a demonstration build and from a release.
    int demonstrationNotices = 0;
    std::vector<std::string> OutTextLines() const;
    std::vector<std::string> ErrTextLines() const;
};

// The path of a built program, e.g. BuiltProgram("cli/korvel-update").
std::string BuiltProgram(const std::string& relativePath);

// Runs `program` with `args` in `workingDirectory` (empty: the current one), stdin from
// /dev/null, and waits at most `timeoutSeconds` before killing it.
SCliResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workingDirectory = "", int timeoutSeconds = 120);

// korvel-update from the build tree.
SCliResult RunCli(const std::vector<std::string>& args, const std::string& workingDirectory = "",
                  int timeoutSeconds = 120);

// A program running beside the test (korvel-sim, a korvel-update to interrupt), its output
// collected into a file; stopped with SIGTERM when the object goes, or by Stop(), which returns
// its exit code.
class CBackgroundProgram {
public:
    // `passedFd`, when not -1, is handed to the program as its descriptor 3; `inputFd`, when
    // not -1, is its stdin (else /dev/null).
    CBackgroundProgram(const std::string& program, const std::vector<std::string>& args,
                       int passedFd = -1, int inputFd = -1);
    ~CBackgroundProgram();
    CBackgroundProgram(const CBackgroundProgram&) = delete;
    CBackgroundProgram& operator=(const CBackgroundProgram&) = delete;

    // Waits until `path` exists (a file the program writes when it gets there).
    bool WaitFor(const std::string& path, int timeoutMs = 10000) const;
    int Stop();
    // Sends `signal` and returns at once; Wait then waits for the exit and returns its code
    // (-1 when a signal ended it).
    void Signal(int signal) const;
    int Wait();
    std::string Output() const;   // what it printed so far, stdout and stderr together

private:
    int m_pid = -1;
    std::string m_outputFile;
};

// korvel-sim from the build tree beside the test, started with `args` and --ready-fd: the
// constructor returns once it listens, has ended, or has said nothing for `timeoutMs`. Port() is
// the path it gave (its --symlink, or its pty), empty when it never listened.
class CSimProgram {
public:
    explicit CSimProgram(const std::vector<std::string>& args, int timeoutMs = 10000);
    CSimProgram(const CSimProgram&) = delete;
    CSimProgram& operator=(const CSimProgram&) = delete;

    bool Ready() const { return !m_port.empty(); }
    const std::string& Port() const { return m_port; }
    CBackgroundProgram& Program() { return *m_program; }
    int Stop() { return m_program->Stop(); }
    std::string Output() const { return m_program->Output(); }

private:
    std::unique_ptr<CBackgroundProgram> m_program;
    std::string m_port;
};
