#pragma once
// A pseudo-terminal for exercising a port without hardware: the test plays the device on the
// master side (raw, not blocking) and the port under test opens SlavePath(). The pair also holds a
// slave descriptor of its own (opened before the port, so the port's exclusive flag does not shut
// it out) through which a test reads and presets the line settings the port works with.

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class CPtyPair {
public:
    CPtyPair();
    ~CPtyPair();
    CPtyPair(const CPtyPair&) = delete;
    CPtyPair& operator=(const CPtyPair&) = delete;

    const std::string& SlavePath() const { return m_slavePath; }
    // The device's end, for tests that poll it themselves.
    int Master() const { return m_master; }
    // The pair's own slave descriptor, for looking at what the line holds.
    int Slave() const { return m_slave; }

    // The device sends these bytes to the port.
    void Send(const std::vector<std::uint8_t>& bytes);
    // What the port has sent, waiting at most `timeout` for `count` bytes.
    std::vector<std::uint8_t> Receive(std::size_t count, std::chrono::milliseconds timeout);
    // The device goes away: the slave side is hung up.
    void CloseMaster();

    // Whether the tty refuses further opens (TIOCEXCL); root is let through regardless, so a
    // test sees the flag here rather than by a refused open.
    bool Exclusive() const;

    termios SlaveSettings() const;
    void SetSlaveSettings(const termios& settings);

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};

// Milliseconds since `start`, for timing checks.
std::chrono::milliseconds Since(std::chrono::steady_clock::time_point start);
