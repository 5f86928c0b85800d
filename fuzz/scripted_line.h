#pragma once
// The line the protocol fuzzer drives a whole press over. A script answers every read: one
// control byte, then that many reply bytes.
//   control 0xFF        the read fails (-1), as a line that hung up
//   control n           n % (count + 1) bytes come, taken from the script (fewer at its end)
// Once the script is used up the programmer is silent: every read gets nothing. Writes always
// go through. The seed maker writes scripts in this form from the programmer model's answers.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "serial/port_stand_in.h"
#include "serial/traced_port.h"
#include "update/front_end.h"

inline constexpr std::uint8_t kScriptReadFails = 0xFF;

class CScriptedLine final : public CPortStandIn {
public:
    CScriptedLine(const std::uint8_t* script, std::size_t length)
        : m_next(script), m_end(script + length)
    {}

    // Every read that went through, in order: how many bytes were asked, whether a write came
    // since the read before (a reply-only read has none), and the bytes that came.
    struct SRead {
        std::int32_t asked;
        bool afterWrite;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<SRead> log;
    int reads = 0;
    int closes = 0;

    bool Close() override
    {
        closes += IsOpen() ? 1 : 0;
        return CPortStandIn::Close();
    }
    std::int32_t Read(std::int32_t byteCount, std::uint8_t* buffer) override
    {
        if (!IsOpen())
            return -1;
        ++reads;
        std::int32_t count = 0;
        if (m_next != m_end && byteCount > 0) {
            const std::uint8_t control = *m_next++;
            if (control == kScriptReadFails)
                return -1;
            const auto wanted = static_cast<std::int32_t>(control % (byteCount + 1));
            count = std::min(wanted, static_cast<std::int32_t>(m_end - m_next));
            std::copy_n(m_next, count, buffer);
        }
        log.push_back({byteCount, m_wrote, {m_next, m_next + count}});
        m_wrote = false;
        m_next += count;
        return count;
    }
    std::int32_t Write(std::int32_t byteCount, const std::uint8_t* buffer) override
    {
        m_wrote = m_wrote || IsOpen();
        return CPortStandIn::Write(byteCount, buffer);
    }

private:
    const std::uint8_t* m_next;
    const std::uint8_t* m_end;
    bool m_wrote = false;
};

// Writes what a real exchange read as a script for CScriptedLine.
class CScriptRecorder final : public CWireTrace {
public:
    std::vector<std::uint8_t> script;

    void OnTransfer(char direction, std::int32_t, const std::uint8_t* bytes,
                    std::int32_t result) override
    {
        if (direction != '<')
            return;
        if (result < 0) {
            script.push_back(kScriptReadFails);
            return;
        }
        script.push_back(static_cast<std::uint8_t>(result));
        script.insert(script.end(), bytes, bytes + result);
    }
};

// Answers Yes to the question so the socket road is reached, waits for nothing, and keeps the
// texts for the fuzzer to judge.
class CQuietFrontEnd final : public CFrontEnd, public CStatusWindow {
public:
    std::vector<std::string> statuses;
    std::vector<std::string> boxes;
    std::vector<SProgress> progress;

    int MessageBox(const std::string& text, unsigned style) override
    {
        boxes.push_back(text);
        return (style & 0x0F) == kBoxYesNo ? kAnswerYes : kAnswerOk;
    }
    void Sleep(unsigned) override {}
    void ReportProgress(const SProgress& report) override { progress.push_back(report); }
    bool IsWindow() const override { return true; }
    void SetWindowText(const std::string& text) override { statuses.push_back(text); }
};
