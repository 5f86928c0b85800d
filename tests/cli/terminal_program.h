#pragma once
// A program on a terminal of its own, as a user at a terminal runs it: stdin, stdout and stderr
// on one pseudo-terminal, whose other side the test reads as the user's screen.

#include <sys/types.h>

#include <string>
#include <vector>

class CTerminalProgram {
public:
    CTerminalProgram(const std::string& program, const std::vector<std::string>& args);
    ~CTerminalProgram();   // a program still running is killed
    CTerminalProgram(const CTerminalProgram&) = delete;
    CTerminalProgram& operator=(const CTerminalProgram&) = delete;

    // Reads the screen until `text` is on it; false when `timeoutMs` passed or the program ended
    // first.
    bool WaitForText(const std::string& text, int timeoutMs = 10000);
    void Signal(int signal) const;
    // Types `text` at the terminal, as the user would ("y\n").
    void Type(const std::string& text) const;
    // Reads the screen to the end and returns the exit code (-1 when a signal ended it, or when
    // it showed nothing for `quietMs` and was killed).
    int Wait(int quietMs = 120000);
    // Everything shown so far; the terminal ends its lines with "\r\n".
    const std::string& Screen() const { return m_screen; }

private:
    // Adds what the program shows within `timeoutMs`; false when nothing came.
    bool ReadSome(int timeoutMs);

    int m_master = -1;
    pid_t m_pid = -1;
    std::string m_screen;
    bool m_ended = false;   // the program has closed the terminal
};
