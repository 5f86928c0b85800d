// CComPort on the Windows communications API. The line settings and the timeouts live in the
// driver: every change reads the driver's record, edits the fields concerned and writes the
// whole record back, so nothing here can drift from what the driver really does.

#include "serial/com_port.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "serial/programmer_line.h"
#include "serial/win32/port_claim.h"
#include "serial/win32/port_guard.h"

// The programmer's line in the driver's own terms.
static_assert(kLineBaudRate == CBR_19200 && kLineParity == NOPARITY && kLineStopBits == ONESTOPBIT);

namespace {

// INVALID_HANDLE_VALUE, as the integer the shared declaration keeps.
constexpr std::intptr_t kClosedHandle = -1;

// The record is 28 bytes on every Windows; DCBlength must say so.
static_assert(sizeof(DCB) == 28);
constexpr DWORD kDcbLength = sizeof(DCB);

HANDLE AsHandle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

// The record Configure starts from; it stands when the driver's own cannot be read.
DCB DefaultLineSettings()
{
    DCB dcb{};
    dcb.DCBlength = kDcbLength;
    dcb.BaudRate = CBR_19200;
    dcb.fBinary = 1;
    dcb.fOutxCtsFlow = 1;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.XonLim = 2048;
    dcb.XoffLim = 512;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    return dcb;
}

bool ReadLineSettings(HANDLE handle, DCB* dcb)
{
    dcb->DCBlength = kDcbLength;
    return GetCommState(handle, dcb) != FALSE;
}

// Owns the event of one read or write, so that no path out of the call leaks it.
class CTransferEvent {
public:
    CTransferEvent() : m_event(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~CTransferEvent()
    {
        if (m_event != nullptr) {
            CloseHandle(m_event);
        }
    }
    CTransferEvent(const CTransferEvent&) = delete;
    CTransferEvent& operator=(const CTransferEvent&) = delete;
    HANDLE Get() const { return m_event; }

private:
    HANDLE m_event;
};

// What a transfer may take beyond its total timeout before it is cancelled: a driver that
// honours its timeouts has ended it long before.
constexpr DWORD kTransferMarginMs = 1000;

// The longest the driver may take for `byteCount` bytes under its timeouts; INFINITE when no
// total timeout is set, as then the caller asked for none.
DWORD TransferDeadlineMs(HANDLE handle, bool reading, std::int32_t byteCount)
{
    COMMTIMEOUTS timeouts{};
    if (!GetCommTimeouts(handle, &timeouts)) {
        return INFINITE;
    }
    const DWORD multiplier =
        reading ? timeouts.ReadTotalTimeoutMultiplier : timeouts.WriteTotalTimeoutMultiplier;
    const DWORD constant =
        reading ? timeouts.ReadTotalTimeoutConstant : timeouts.WriteTotalTimeoutConstant;
    if (multiplier == 0 && constant == 0) {
        return INFINITE;
    }
    const unsigned long long budget =
        static_cast<unsigned long long>(multiplier) * static_cast<unsigned long long>(byteCount) +
        constant + kTransferMarginMs;
    return budget >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(budget);
}

// The errors a transfer ends with once the device itself has gone (a USB adapter pulled):
// the drivers differ in which they give.
bool DeviceRemoved(DWORD error)
{
    return error == ERROR_DEVICE_REMOVED || error == ERROR_DEVICE_NOT_CONNECTED ||
           error == ERROR_BAD_COMMAND || error == ERROR_GEN_FAILURE || error == ERROR_ACCESS_DENIED;
}

// One read or write on the port, waited for on an event of its own, at most until its deadline:
// a driver that ignores the port timeouts has the transfer cancelled then, so that every call
// ends. The count on success, -1 on failure. A transfer cut short by the timeouts (or by the
// deadline) is a success with what arrived: Windows reports it as plain success, Wine ends it
// with ERROR_TIMEOUT and the count filled in, which means the same thing. `deviceRemoved` is
// set when the transfer failed because the device has gone.
// Waits for the transfer's `event` for at most `deadlineMs`; a reply (`cuttable`) no longer
// than a stop's grace once a stop has cut the waits (port_guard.h). True when it came.
bool WaitForTransfer(HANDLE event, DWORD deadlineMs, bool cuttable)
{
    const ULONGLONG end = deadlineMs == INFINITE ? ULLONG_MAX : GetTickCount64() + deadlineMs;
    for (;;) {
        const std::optional<ULONGLONG> cut = cuttable ? PortWaitsEnd() : std::nullopt;
        const ULONGLONG until = cut ? std::min(end, *cut) : end;
        const ULONGLONG now = GetTickCount64();
        const DWORD leftMs = until == ULLONG_MAX ? INFINITE
                             : until > now       ? static_cast<DWORD>(until - now)
                                                 : 0;
        const HANDLE wake = cuttable ? PortWakeEvent() : nullptr;
        const HANDLE waits[] = {event, wake};
        const DWORD result = WaitForMultipleObjects(wake != nullptr ? 2 : 1, waits, FALSE, leftMs);
        if (result == WAIT_OBJECT_0) {
            return true;
        }
        // The stop's wake: the cut is known now, and the deadline is looked at again.
        if (result != WAIT_OBJECT_0 + 1) {
            return false;
        }
    }
}

template <typename FIssue>
std::int32_t Transfer(HANDLE handle, DWORD deadlineMs, bool cuttable, bool* deviceRemoved,
                      FIssue issue)
{
    CTransferEvent event;
    if (event.Get() == nullptr) {
        return -1;
    }
    OVERLAPPED overlapped{};
    overlapped.hEvent = event.Get();
    DWORD count = 0;
    if (issue(&count, &overlapped)) {
        return static_cast<std::int32_t>(count);
    }
    DWORD error = GetLastError();
    if (error == ERROR_IO_PENDING) {
        const bool cancelled = !WaitForTransfer(event.Get(), deadlineMs, cuttable);
        if (cancelled) {
            CancelIoEx(handle, &overlapped);
        }
        // Collected in every case: the request must be over before its record and event go.
        if (GetOverlappedResult(handle, &overlapped, &count, TRUE)) {
            return static_cast<std::int32_t>(count);
        }
        error = GetLastError();
        if (cancelled && error == ERROR_OPERATION_ABORTED) {
            return static_cast<std::int32_t>(count);
        }
    }
    if (error == ERROR_TIMEOUT) {
        return static_cast<std::int32_t>(count);
    }
    *deviceRemoved = *deviceRemoved || DeviceRemoved(error);
    return -1;
}

// A line error (framing, parity, overrun) stops every transfer after it while the driver's
// abort-on-error flag is on, whoever set it; clearing the error lets the line go on. A framing
// error is likely while the programmer resets.
void ClearLineErrors(HANDLE handle)
{
    DWORD errors = 0;
    COMSTAT status{};
    ClearCommError(handle, &errors, &status);
}

// "COM" and a number, in any case: the names the DOS device table holds.
bool IsComName(const std::string& name, unsigned* number)
{
    if (name.size() < 4 || name.size() > 6) {
        return false;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) {
            return false;
        }
    }
    if (name[3] == '0') {
        return false;
    }
    unsigned value = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(name[i] - '0');
    }
    *number = value;
    return true;
}

// The claims of the ports this process holds open, by device (see port_claim.h).
class CPortClaims {
public:
    // False when another holder has the device.
    bool Take(const std::string& device)
    {
        auto claim = std::make_unique<CPortClaim>(device);
        if (claim->Busy()) {
            return false;
        }
        const std::lock_guard<std::mutex> guard(m_lock);
        m_claims[device] = std::move(claim);
        return true;
    }

    void Release(const std::string& device)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_claims.erase(device);
    }

private:
    std::mutex m_lock;
    std::map<std::string, std::unique_ptr<CPortClaim>> m_claims;
};

CPortClaims& PortClaims()
{
    static CPortClaims claims;
    return claims;
}

}   // namespace

// The device this object has claimed, released when the port closes.
struct CComPort::SOpenState {
    std::string claimedDevice;
};

CComPort::CComPort(const char* portName) : m_handle(kClosedHandle)
{
    OpenWith(portName, kLineBaudRate, kLineDataBits, kLineParityCheck, kLineParity, kLineStopBits);
}

CComPort::~CComPort()
{
    Close();
}

// The claim goes first: once the handle is closed its value may name another port at once.
bool CComPort::Close()
{
    if (m_handle == kClosedHandle) {
        return true;
    }
    const std::string device = m_openState ? m_openState->claimedDevice : std::string();
    ReleaseOpenPort(AsHandle(m_handle));   // before the handle goes: no handler may touch it after
    PortClaims().Release(device);
    if (!CloseHandle(AsHandle(m_handle))) {
        PortClaims().Take(device);   // still held: so is the claim, if nobody took it meanwhile
        return false;
    }
    m_openState.reset();
    m_handle = kClosedHandle;
    return true;
}

bool CComPort::OpenWith(const char* portName, std::int32_t baudRate, std::uint8_t byteSize,
                        std::uint32_t parityCheck, std::uint8_t parity, std::uint8_t stopBits)
{
    DCB dcb{};
    if (!Close()) {
        return false;
    }
    m_lineHungUp = false;
    m_lastSystemError = 0;

    const std::string device = ResolvePortName(portName != nullptr ? portName : "");
    const HANDLE handle = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        m_openFailure = OpenFailureFor(static_cast<int>(error), device);
        return false;
    }
    // A name from the settings file may be any path: a file, a pipe or a console under it would
    // take the firmware's bytes as if it were the programmer. Whatever has line settings is a
    // serial port, virtual COM drivers that report an unknown file type included.
    if (!ReadLineSettings(handle, &dcb)) {
        CloseHandle(handle);
        m_openFailure = OpenFailureFor(ERROR_BAD_DEVICE, device);
        return false;
    }
    if (!PortClaims().Take(device)) {
        CloseHandle(handle);
        m_openFailure = OpenFailureFor(ERROR_ACCESS_DENIED, device);
        return false;
    }
    m_handle = reinterpret_cast<std::intptr_t>(handle);
    m_openState = std::make_unique<SOpenState>(SOpenState{device});
    GuardOpenPort(handle, dcb);   // the record as found, for a program that must end at once

    // Every field that can change, drop or hold back bytes is forced: the rest of the record
    // is whatever the last program left in the driver.
    dcb.DCBlength = kDcbLength;
    dcb.BaudRate = static_cast<DWORD>(baudRate);
    dcb.ByteSize = byteSize;
    dcb.Parity = parity;
    dcb.StopBits = stopBits;
    dcb.fParity = parityCheck & 1u;
    dcb.fBinary = 1;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = 0;   // would discard every byte while DSR is low
    dcb.fTXContinueOnXoff = 1;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    dcb.fErrorChar = 0;   // would replace bytes received with a parity error
    dcb.fNull = 0;        // would drop every 0x00
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = 0;   // would fail every transfer after a line error
    // A driver that refuses the line settings, or the timeouts (read back and written as they
    // are), leaves a line that does not do what a road needs: the port is not reported open.
    COMMTIMEOUTS timeouts{};
    if (!SetCommState(handle, &dcb) || !GetCommTimeouts(handle, &timeouts) ||
        !SetCommTimeouts(handle, &timeouts)) {
        const DWORD error = GetLastError();
        Close();
        m_openFailure = OpenFailureFor(static_cast<int>(error), device);
        return false;
    }
    m_openFailure = OpenFailureFor(0, device);

    // Asked for on every open, as the driver expects; nothing here consults the answer.
    COMMPROP properties{};
    GetCommProperties(handle, &properties);
    ClearLineErrors(handle);
    // A Windows serial driver starts every open with empty buffers; under Wine the line keeps
    // what the device sent while nobody listened (the rest of a stream a failed press walked
    // away from), which the next press would read as its replies.
    PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR);
    return true;
}

std::int32_t CComPort::Read(std::int32_t byteCount, std::uint8_t* buffer)
{
    if (m_handle == kClosedHandle || !TransferArgumentsValid(byteCount, buffer)) {
        return -1;
    }
    const HANDLE handle = AsHandle(m_handle);
    const std::int32_t count =
        Transfer(handle, TransferDeadlineMs(handle, true, byteCount), true, &m_lineHungUp,
                 [&](DWORD* done, OVERLAPPED* overlapped) {
                     return ReadFile(handle, buffer, static_cast<DWORD>(byteCount), done,
                                     overlapped) != FALSE;
                 });
    if (count < 0) {
        m_lastSystemError = static_cast<int>(GetLastError());   // before ClearLineErrors's calls
    }
    if (count < byteCount) {
        ClearLineErrors(handle);
    }
    return count;
}

std::int32_t CComPort::Write(std::int32_t byteCount, const std::uint8_t* buffer)
{
    if (m_handle == kClosedHandle || !TransferArgumentsValid(byteCount, buffer)) {
        return -1;
    }
    const HANDLE handle = AsHandle(m_handle);
    const std::int32_t count =
        Transfer(handle, TransferDeadlineMs(handle, false, byteCount), false, &m_lineHungUp,
                 [&](DWORD* done, OVERLAPPED* overlapped) {
                     return WriteFile(handle, buffer, static_cast<DWORD>(byteCount), done,
                                      overlapped) != FALSE;
                 });
    if (count < 0) {
        m_lastSystemError = static_cast<int>(GetLastError());   // before ClearLineErrors's calls
    }
    if (count < byteCount) {
        ClearLineErrors(handle);
    }
    return count;
}

bool CComPort::SetTimeouts(std::uint32_t readTotalConstantMs, std::uint32_t writeTotalConstantMs,
                           std::uint32_t readIntervalMs)
{
    if (m_handle == kClosedHandle) {
        return false;
    }
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = readIntervalMs;
    timeouts.ReadTotalTimeoutConstant = readTotalConstantMs;
    timeouts.WriteTotalTimeoutConstant = writeTotalConstantMs;
    return SetCommTimeouts(AsHandle(m_handle), &timeouts) != FALSE;
}

bool CComPort::SetTimeout(std::uint32_t index, std::uint32_t valueMs)
{
    COMMTIMEOUTS timeouts{};
    if (m_handle == kClosedHandle || !GetCommTimeouts(AsHandle(m_handle), &timeouts)) {
        return false;
    }
    switch (index & 0xFFu) {
    case kReadIntervalTimeout:
        timeouts.ReadIntervalTimeout = valueMs;
        break;
    case kReadTotalTimeoutMultiplier:
        timeouts.ReadTotalTimeoutMultiplier = valueMs;
        break;
    case kReadTotalTimeoutConstant:
        timeouts.ReadTotalTimeoutConstant = valueMs;
        break;
    case kWriteTotalTimeoutMultiplier:
        timeouts.WriteTotalTimeoutMultiplier = valueMs;
        break;
    case kWriteTotalTimeoutConstant:
        timeouts.WriteTotalTimeoutConstant = valueMs;
        break;
    default:
        break;
    }
    return SetCommTimeouts(AsHandle(m_handle), &timeouts) != FALSE;
}

bool CComPort::SetBaudRate(std::int32_t baudRate)
{
    DCB dcb{};
    if (m_handle == kClosedHandle || !ReadLineSettings(AsHandle(m_handle), &dcb)) {
        return false;
    }
    dcb.BaudRate = static_cast<DWORD>(baudRate);
    return SetCommState(AsHandle(m_handle), &dcb) != FALSE;
}

bool CComPort::SetParity(std::uint32_t parityCheck, std::uint8_t parity)
{
    DCB dcb{};
    if (m_handle == kClosedHandle || !ReadLineSettings(AsHandle(m_handle), &dcb)) {
        return false;
    }
    dcb.fParity = parityCheck & 1u;
    dcb.Parity = parity;
    return SetCommState(AsHandle(m_handle), &dcb) != FALSE;
}

bool CComPort::SetStopBits(std::uint8_t stopBits)
{
    DCB dcb{};
    if (m_handle == kClosedHandle || !ReadLineSettings(AsHandle(m_handle), &dcb)) {
        return false;
    }
    dcb.StopBits = stopBits;
    return SetCommState(AsHandle(m_handle), &dcb) != FALSE;
}

std::int32_t CComPort::GetBaudRate()
{
    DCB dcb{};
    if (m_handle == kClosedHandle || !ReadLineSettings(AsHandle(m_handle), &dcb)) {
        return -1;
    }
    return static_cast<std::int32_t>(dcb.BaudRate);
}

std::int32_t CComPort::GetParity()
{
    DCB dcb{};
    if (m_handle == kClosedHandle || !ReadLineSettings(AsHandle(m_handle), &dcb)) {
        return -1;
    }
    return dcb.Parity;
}

bool CComPort::GetParityCheck()
{
    DCB dcb{};
    return m_handle != kClosedHandle && ReadLineSettings(AsHandle(m_handle), &dcb) &&
           dcb.fParity != 0;
}

std::int32_t CComPort::GetTimeout(std::uint32_t index)
{
    COMMTIMEOUTS timeouts{};
    if (m_handle == kClosedHandle || !GetCommTimeouts(AsHandle(m_handle), &timeouts)) {
        return -1;
    }
    switch (index & 0xFFu) {
    case kReadIntervalTimeout:
        return static_cast<std::int32_t>(timeouts.ReadIntervalTimeout);
    case kReadTotalTimeoutMultiplier:
        return static_cast<std::int32_t>(timeouts.ReadTotalTimeoutMultiplier);
    case kReadTotalTimeoutConstant:
        return static_cast<std::int32_t>(timeouts.ReadTotalTimeoutConstant);
    case kWriteTotalTimeoutMultiplier:
        return static_cast<std::int32_t>(timeouts.WriteTotalTimeoutMultiplier);
    case kWriteTotalTimeoutConstant:
        return static_cast<std::int32_t>(timeouts.WriteTotalTimeoutConstant);
    default:
        return -1;
    }
}

bool CComPort::IsOpen()
{
    return m_handle != kClosedHandle;
}

bool CComPort::Configure(const char* mode)
{
    if (m_handle == kClosedHandle || mode == nullptr) {
        return false;
    }
    // What the mode text does not name keeps the line's current value.
    DCB dcb = DefaultLineSettings();
    ReadLineSettings(AsHandle(m_handle), &dcb);
    if (!BuildCommDCBA(mode, &dcb)) {
        return false;
    }
    dcb.DCBlength = kDcbLength;
    return SetCommState(AsHandle(m_handle), &dcb) != FALSE;
}

bool CComPort::PurgeInput()
{
    // The closed marker is also the current process's pseudo-handle: never hand it on.
    return m_handle != kClosedHandle && PurgeComm(AsHandle(m_handle), PURGE_RXCLEAR) != FALSE;
}

bool CComPort::PurgeOutput()
{
    return m_handle != kClosedHandle && PurgeComm(AsHandle(m_handle), PURGE_TXCLEAR) != FALSE;
}

bool CComPort::EscapeFunction(std::uint32_t code)
{
    return m_handle != kClosedHandle && EscapeCommFunction(AsHandle(m_handle), code) != FALSE;
}

bool CComPort::DropDtr(bool drop)
{
    DCB dcb{};
    if (m_handle == kClosedHandle || !ReadLineSettings(AsHandle(m_handle), &dcb)) {
        return false;
    }
    // In the saved settings rather than by EscapeCommFunction, so a later read shows the state.
    dcb.fDtrControl = drop ? DTR_CONTROL_DISABLE : DTR_CONTROL_ENABLE;
    return SetCommState(AsHandle(m_handle), &dcb) != FALSE;
}

// CreateFileA finds "COM1" to "COM9" in the DOS device table by their bare names; from COM10
// on only the device namespace knows them, so those get the "\\.\" prefix. Every other name,
// an already prefixed one included, is taken as the user wrote it.
std::string ResolvePortName(const std::string& portName)
{
    unsigned number = 0;
    if (IsComName(portName, &number) && number >= 10) {
        return "\\\\.\\" + portName;
    }
    return portName;
}
