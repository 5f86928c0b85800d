/*
 * Feeds a procedure scripted port replies and box answers while writing its actions into one
 * ordered list of text entries. A test queues replies, failures and answers first; Read, Write and
 * MessageBox then consume them as the procedure runs. Port calls are recorded before they are
 * passed to CPortStandIn, and the filtered views pick entries out of the same list by their
 * prefix.
 */
#include "tests/support/recorder.h"

#include <algorithm>
#include <cstring>

// Two digits per byte with single spaces between: {0x53, 0x0D} gives "53 0D", and a length of 0
// gives an empty string.
std::string Hex(const std::uint8_t* bytes, std::size_t length)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        if (i)
            text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

// Installing returns the front end that was active, which the destructor puts back. Nested front
// ends must therefore go in reverse order of creation.
CRecorder::CRecorder() : m_previous(InstallFrontEnd(this)) {}

CRecorder::~CRecorder()
{
    InstallFrontEnd(m_previous);
}

void CRecorder::Reply(std::vector<std::uint8_t> bytes)
{
    m_reads.push_back({false, std::move(bytes)});
}

void CRecorder::ReplyText(const std::string& text)
{
    Reply(std::vector<std::uint8_t>(text.begin(), text.end()));
}

void CRecorder::FailRead()
{
    m_reads.push_back({true, {}});
}

void CRecorder::FailNextWrite()
{
    m_failNextWrite = true;
}

void CRecorder::FailOpen()
{
    // The qualified call bypasses the override below, which would add a "Close" entry.
    CPortStandIn::Close();
}

void CRecorder::Answer(int answer)
{
    m_answers.push_back(answer);
}

std::string CRecorder::Trace() const
{
    std::string text;
    for (const auto& entry : trace) {
        if (!text.empty())
            text += ' ';
        text += entry;
    }
    return text;
}

std::vector<std::string> CRecorder::Boxes() const
{
    std::vector<std::string> boxes;
    std::copy_if(trace.begin(), trace.end(), std::back_inserter(boxes),
                 [](const std::string& e) { return e.rfind("box", 0) == 0; });
    return boxes;
}

std::vector<std::string> CRecorder::Statuses() const
{
    std::vector<std::string> texts;
    for (const auto& e : trace)
        if (e.rfind("status:", 0) == 0)
            texts.push_back(e.substr(7));
    return texts;
}

bool CRecorder::Close()
{
    trace.push_back("Close");
    return CPortStandIn::Close();
}

std::int32_t CRecorder::Read(std::int32_t byteCount, std::uint8_t* buffer)
{
    // The default stands for silence: with the script used up, an open port returns 0 bytes, not
    // -1.
    SScriptedRead next{false, {}};
    if (!m_reads.empty()) {
        next = std::move(m_reads.front());
        // The entry is taken before the port is checked, so a read on a closed port uses up a
        // scripted reply too.
        m_reads.pop_front();
    }
    if (next.fail || !IsOpen()) {
        trace.push_back("R" + std::to_string(byteCount) + "!");
        return -1;
    }
    // Keeps a long reply inside the caller's buffer: six scripted bytes met by a read of one store
    // one byte and return 1.
    const auto count =
        std::min<std::size_t>(next.bytes.size(), static_cast<std::size_t>(byteCount));
    std::copy_n(next.bytes.begin(), count, buffer);   // memcpy may not take an empty vector's null
    trace.push_back("R" + std::to_string(byteCount) + "[" + Hex(buffer, count) + "]");
    return static_cast<std::int32_t>(count);
}

std::int32_t CRecorder::Write(std::int32_t byteCount, const std::uint8_t* buffer)
{
    // The bytes are kept even when the write is about to fail.
    writes.emplace_back(buffer, buffer + byteCount);
    const bool fail = m_failNextWrite || !IsOpen();
    // One call to FailNextWrite spoils one write; the flag is cleared whether or not the port is
    // open.
    m_failNextWrite = false;
    trace.push_back(std::string(fail ? "W!" : "W") + "[" +
                    Hex(buffer, static_cast<std::size_t>(byteCount)) + "]");
    return fail ? -1 : byteCount;
}

bool CRecorder::SetTimeouts(std::uint32_t readTotalConstantMs, std::uint32_t writeTotalConstantMs,
                            std::uint32_t readIntervalMs)
{
    trace.push_back("SetTimeouts(" + std::to_string(readTotalConstantMs) + "," +
                    std::to_string(writeTotalConstantMs) + "," + std::to_string(readIntervalMs) +
                    ")");
    return CPortStandIn::SetTimeouts(readTotalConstantMs, writeTotalConstantMs, readIntervalMs);
}

bool CRecorder::PurgeInput()
{
    trace.push_back("PurgeInput");
    return CPortStandIn::PurgeInput();
}

bool CRecorder::PurgeOutput()
{
    trace.push_back("PurgeOutput");
    return CPortStandIn::PurgeOutput();
}

bool CRecorder::DropDtr(bool drop)
{
    trace.push_back(std::string("DropDtr(") + (drop ? "1" : "0") + ")");
    return IsOpen();
}

int CRecorder::MessageBox(const std::string& text, unsigned style)
{
    trace.push_back("box" + std::to_string(style) + ":" + text);
    // The low four bits choose the buttons, so a higher bit such as 16 plays no part. Boxes
    // without a question leave the queued answers untouched.
    if ((style & 0x0F) != kBoxYesNo)
        return kAnswerOk;
    if (m_answers.empty())
        return kAnswerYes;
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void CRecorder::Sleep(unsigned milliseconds)
{
    // Only Sleep writes "sleep(" entries, so one at the end is the rest this pause goes on.
    const bool resting = !trace.empty() && trace.back().rfind("sleep(", 0) == 0;
    // A Sleep(200) followed directly by Sleep(300) turns "sleep(200)" into "sleep(500)". With
    // another entry in between, the sum starts again at 300.
    m_restMs = resting ? m_restMs + milliseconds : milliseconds;
    const std::string entry = "sleep(" + std::to_string(m_restMs) + ")";
    if (resting)
        trace.back() = entry;
    else
        trace.push_back(entry);
}

void CRecorder::SetWindowText(const std::string& text)
{
    trace.push_back("status:" + text);
}
