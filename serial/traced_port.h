#pragma once
// A CSerialPort that passes every call to another one and tells a CWireTrace what crossed the
// line, so a user can send a trace of the exact bytes with a bug report.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "serial/port_layer.h"

class CWireTrace {
public:
    virtual ~CWireTrace() = default;
    // `direction` is '>' for bytes written, '<' for bytes read. `requested` is the count asked
    // for; `result` what the port returned (-1: the transfer failed); `bytes` holds
    // max(result, 0) bytes.
    virtual void OnTransfer(char direction, std::int32_t requested, const std::uint8_t* bytes,
                            std::int32_t result) = 0;
    // A transfer that failed, with the system's reason for it ("Input/output error"; empty when
    // the port keeps none). A trace that does not word failures sees a result of -1.
    virtual void OnTransferFailed(char direction, std::int32_t requested, const std::string& reason)
    {
        (void)reason;
        OnTransfer(direction, requested, nullptr, -1);
    }
    // What a reader of the trace must know beyond the bytes (the user stopped the press here).
    virtual void OnNote(const std::string& text) { (void)text; }
    // A DTR edge, as a note ("DTR off", "DTR on"): the pulse's pauses then show in the times
    // between its edges and the first request. `moved` false: the port could not change DTR.
    void OnDtr(bool drop, bool moved);
};

class CTracedPort final : public CPortLayer {
public:
    // `failureReason` (may be empty) gives the system's words for the transfer that has just
    // failed, as the port below keeps them (CComPort::LastTransferFailure).
    CTracedPort(CSerialPort& inner, CWireTrace& trace,
                std::function<std::string()> failureReason = {})
        : CPortLayer(inner), m_trace(trace), m_failureReason(std::move(failureReason))
    {}

    std::int32_t Read(std::int32_t byteCount, std::uint8_t* buffer) override;
    std::int32_t Write(std::int32_t byteCount, const std::uint8_t* buffer) override;

private:
    void Tell(char direction, std::int32_t requested, const std::uint8_t* bytes,
              std::int32_t result);

    CWireTrace& m_trace;
    std::function<std::string()> m_failureReason;
};

// The trace file: one transfer a line,
//   "  12.345678 > 5/5   FB 00 02 00 03  |.....|"
// seconds since the trace began (monotonic), direction, count that crossed / count asked,
// the bytes in hex and as printable ASCII ('.' for the rest). A failed transfer shows "!" for
// its count, and the system's reason after it: "  12.345678 < !/1  Input/output error". A note
// is a line of its own: "  12.345678 # text", a DTR edge one of them.
class CWireTraceFile final : public CWireTrace {
public:
    // Opens (creates or truncates) `path`. Check IsOpen; Error gives the OS's reason.
    explicit CWireTraceFile(const std::string& path);
    ~CWireTraceFile() override;
    bool IsOpen() const { return m_file != nullptr; }
    const std::string& Error() const { return m_error; }
    void OnTransfer(char direction, std::int32_t requested, const std::uint8_t* bytes,
                    std::int32_t result) override;
    void OnTransferFailed(char direction, std::int32_t requested,
                          const std::string& reason) override;
    void OnNote(const std::string& text) override;

private:
    double Seconds() const;

    std::FILE* m_file;
    std::string m_error;
    std::int64_t m_startNs;
};

struct SWireTraceEntry {
    double seconds = 0;
    char direction = 0;
    std::int32_t requested = 0;
    std::int32_t result = 0;   // -1 for a failed transfer
    std::vector<std::uint8_t> bytes;
};
// Reads back one transfer line of a trace file; false for a line that is not one (a note, ...).
bool ParseWireTraceEntry(const std::string& line, SWireTraceEntry* parsed);
