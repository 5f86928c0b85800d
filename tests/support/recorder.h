#pragma once
// One recorder for the protocol tests: it is the fake port, the front end and the status line
// at once, so a test reads as one ordered trace of everything the procedure did:
//   DropDtr(1) sleep(200) DropDtr(0) sleep(300) PurgeInput W[EE] R1[EE] status:... box16:...
// Reads are answered from a script; once the script is used up, the programmer is silent.
// Pauses in a row, with nothing recorded between them, are one entry with their sum: a trace
// pins what goes on the wire and how long the line rests between, not how the code cuts a rest
// into calls.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "serial/port_stand_in.h"
#include "update/front_end.h"

class CRecorder final : public CPortStandIn, public CFrontEnd, public CStatusWindow {
public:
    CRecorder();
    ~CRecorder() override;

    // Script: the next Read gets these bytes (at most as many as it asks for; the rest of a
    // scripted reply is dropped, as a short line would), or fails with -1.
    void Reply(std::vector<std::uint8_t> bytes);
    void ReplyText(const std::string& text);
    void FailRead();
    void FailNextWrite();
    // The port did not open: it is closed from the start, without a Close in the trace.
    void FailOpen();
    // Answers for Yes/No boxes, in order; kAnswerYes once they are used up.
    void Answer(int answer);

    std::vector<std::string> trace;
    std::string Trace() const;                       // the whole trace, space-separated
    std::vector<std::string> Boxes() const;          // "box16:text" entries only
    std::vector<std::string> Statuses() const;       // status texts only
    std::vector<std::vector<std::uint8_t>> writes;   // every write's bytes
    bool statusAlive = true;                         // IsWindow's answer

    // The port: what the procedure does to the line is recorded, the rest is CPortStandIn's.
    bool Close() override;
    std::int32_t Read(std::int32_t byteCount, std::uint8_t* buffer) override;
    std::int32_t Write(std::int32_t byteCount, const std::uint8_t* buffer) override;
    bool SetTimeouts(std::uint32_t readTotalConstantMs, std::uint32_t writeTotalConstantMs,
                     std::uint32_t readIntervalMs) override;
    bool PurgeInput() override;
    bool PurgeOutput() override;
    bool DropDtr(bool drop);

    // CFrontEnd
    int MessageBox(const std::string& text, unsigned style) override;
    void Sleep(unsigned milliseconds) override;

    // CStatusWindow
    bool IsWindow() const override { return statusAlive; }
    void SetWindowText(const std::string& text) override;

private:
    struct SScriptedRead {
        bool fail;
        std::vector<std::uint8_t> bytes;
    };
    std::deque<SScriptedRead> m_reads;
    std::deque<int> m_answers;
    bool m_failNextWrite = false;
    unsigned m_restMs = 0;   // the last entry's pause, while that entry is a pause
    CFrontEnd* m_previous;
};

std::string Hex(const std::uint8_t* bytes, std::size_t length);
