/*
 * Records serial traffic as lines of text and parses such lines back. A transfer runs on the inner
 * port first; Tell then hands its outcome to the trace, failures apart from successes, and the
 * caller gets the inner port's result unchanged. The file trace stamps each line with the seconds
 * since its construction and flushes it at once; if the file did not open, its calls write
 * nothing. Parsing needs neither a port nor a trace object.
 */
#include "serial/traced_port.h"

#include <cerrno>
#include <chrono>
#include <sstream>
#include <system_error>

namespace {

// The steady clock never runs backwards, so a change of the system time cannot disorder the trace.
std::int64_t MonotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}   // namespace

std::int32_t CTracedPort::Read(std::int32_t byteCount, std::uint8_t* buffer)
{
    // The transfer comes before Tell because the buffer holds the received bytes only afterwards.
    const std::int32_t result = m_inner.Read(byteCount, buffer);
    Tell('<', byteCount, buffer, result);
    return result;
}

std::int32_t CTracedPort::Write(std::int32_t byteCount, const std::uint8_t* buffer)
{
    const std::int32_t result = m_inner.Write(byteCount, buffer);
    Tell('>', byteCount, buffer, result);
    return result;
}

void CTracedPort::Tell(char direction, std::int32_t requested, const std::uint8_t* bytes,
                       std::int32_t result)
{
    // The reason is fetched right after the failure, while it still belongs to this transfer. An
    // empty std::function would throw if called, hence the test.
    if (result < 0)
        m_trace.OnTransferFailed(direction, requested,
                                 m_failureReason ? m_failureReason() : std::string());
    else
        m_trace.OnTransfer(direction, requested, bytes, result);
}

void CWireTrace::OnDtr(bool drop, bool moved)
{
    // A pseudo-terminal has no DTR signal: a trace against the simulator says so rather than
    // claiming an edge that never reached a wire.
    OnNote(std::string(drop ? "DTR off" : "DTR on") + (moved ? "" : " (the port refused)"));
}

CWireTraceFile::CWireTraceFile(const std::string& path)
    : m_file(std::fopen(path.c_str(), "w")), m_startNs(MonotonicNs())
{
    if (!m_file)
        m_error = std::generic_category().message(errno);
}

CWireTraceFile::~CWireTraceFile()
{
    // fclose must not be given a null pointer, which is what a failed open leaves.
    if (m_file)
        std::fclose(m_file);
}

void CWireTraceFile::OnTransfer(char direction, std::int32_t requested, const std::uint8_t* bytes,
                                std::int32_t result)
{
    if (!m_file)
        return;
    const double seconds = Seconds();
    // A failed transfer counts as zero bytes, so the loop never touches a null `bytes`.
    const std::int32_t count = result > 0 ? result : 0;
    std::string hex;
    std::string text;
    static const char digits[] = "0123456789ABCDEF";
    for (std::int32_t i = 0; i < count; ++i) {
        // High nibble first: 0x41 adds "41 " to the hex and "A" to the text, while 0x02 adds "02 "
        // and ".".
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 0x0F];
        hex += ' ';
        text += (bytes[i] >= 0x20 && bytes[i] < 0x7F) ? char(bytes[i]) : '.';
    }
    if (result < 0)
        std::fprintf(m_file, "%11.6f %c !/%d\n", seconds, direction, requested);
    else
        std::fprintf(m_file, "%11.6f %c %d/%d  %s |%s|\n", seconds, direction, result, requested,
                     hex.c_str(), text.c_str());
    // A trace is for when things go wrong: keep it on disk even if the process dies.
    std::fflush(m_file);
}

void CWireTraceFile::OnTransferFailed(char direction, std::int32_t requested,
                                      const std::string& reason)
{
    if (!m_file)
        return;
    if (reason.empty())
        std::fprintf(m_file, "%11.6f %c !/%d\n", Seconds(), direction, requested);
    else
        std::fprintf(m_file, "%11.6f %c !/%d  %s\n", Seconds(), direction, requested,
                     reason.c_str());
    std::fflush(m_file);
}

void CWireTraceFile::OnNote(const std::string& text)
{
    if (!m_file)
        return;
    std::fprintf(m_file, "%11.6f # %s\n", Seconds(), text.c_str());
    std::fflush(m_file);
}

double CWireTraceFile::Seconds() const
{
    // Subtracting as integers first keeps the nanoseconds that a large clock value could lose as a
    // double.
    return double(MonotonicNs() - m_startNs) / 1e9;
}

bool ParseWireTraceEntry(const std::string& line, SWireTraceEntry* parsed)
{
    std::istringstream in(line);
    // Filled locally and copied out only at the end, so a refused line leaves `parsed` untouched.
    SWireTraceEntry entry;
    std::string counts;
    if (!(in >> entry.seconds >> entry.direction >> counts))
        return false;
    // Turns away notes, whose second field is "#".
    if (entry.direction != '<' && entry.direction != '>')
        return false;
    const auto slash = counts.find('/');
    if (slash == std::string::npos)
        return false;
    try {
        // "!/1" gives result -1 and requested 1; "3/5" gives 3 and 5. std::stoi throws on text
        // without a number or out of range, which the catch turns into false.
        entry.result = counts.compare(0, slash, "!") == 0 ? -1 : std::stoi(counts.substr(0, slash));
        entry.requested = std::stoi(counts.substr(slash + 1));
    } catch (...) {
        return false;
    }
    // After a failure's "!" come the system's words, not bytes.
    std::string token;
    // Stops at the text column, whose characters could themselves look like hex pairs.
    while (entry.result >= 0 && in >> token) {
        if (token[0] == '|')
            break;
        if (token.size() != 2 || HexValue(token[0]) < 0 || HexValue(token[1]) < 0)
            return false;
        entry.bytes.push_back(std::uint8_t(HexValue(token[0]) * 16 + HexValue(token[1])));
    }
    // Catches a line cut off midway: "5/5" followed by four pairs is refused.
    if (entry.result >= 0 && entry.bytes.size() != std::size_t(entry.result))
        return false;
    *parsed = entry;
    return true;
}
