// CComPort on Web Serial, for the page. The browser's side (web_serial.js, linked into the same
// module) plays the driver: it holds each open port's line settings and a receive queue that a
// reader loop fills. The five timeouts live here, as on POSIX, and a read waits on the queue
// against monotonic deadlines. The calls block their caller as on every other platform: each
// wait is a promise the module awaits through Asyncify, so the page keeps painting meanwhile.

#include "serial/com_port.h"

#include <emscripten.h>

#include <chrono>
#include <cstdlib>

#include "serial/mode_text.h"
#include "serial/programmer_line.h"
#include "serial/web/web_open_error.h"

namespace {

constexpr std::intptr_t kClosedHandle = 0;

// clang-format off
EM_ASYNC_JS(int, WebSerialOpen, (const char* name, int baudRate, int byteSize, int parityCheck,
                                 int parity, int stopBits), {
    return await Module.webSerial.open(UTF8ToString(name),
                                       { baudRate, byteSize, parityCheck, parity, stopBits });
});

// The last failed open's DOMException name (`message` 0) or message (1), in memory the caller
// frees.
EM_JS(char*, WebSerialOpenError, (int message), {
    const error = Module.webSerial.lastOpenError();
    const text = message ? error.message : error.name;
    const size = lengthBytesUTF8(text) + 1;
    const memory = _malloc(size);
    stringToUTF8(text, memory, size);
    return memory;
});

EM_ASYNC_JS(void, WebSerialClose, (int handle), {
    await Module.webSerial.close(handle);
});

// Takes up to `count` received bytes: the count taken, -1 when the line has ended and holds
// nothing more.
EM_JS(int, WebSerialTake, (int handle, std::uint8_t* buffer, int count), {
    const line = Module.webSerial.line(handle);
    return line ? line.take(HEAPU8.subarray(buffer, buffer + count), count) : -1;
});

// Returns when bytes arrive, the line ends, or `ms` pass (negative: no time limit).
EM_ASYNC_JS(void, WebSerialWaitForBytes, (int handle, double ms), {
    const line = Module.webSerial.line(handle);
    if (line)
        await line.waitForBytes(ms);
});

EM_ASYNC_JS(int, WebSerialWrite, (int handle, const std::uint8_t* buffer, int count,
                                  double timeoutMs), {
    return await Module.webSerial.write(handle, HEAPU8.slice(buffer, buffer + count), timeoutMs);
});

// Moves the lines named by `which` (1 DTR, 2 RTS, 4 break) to `asserted`.
EM_ASYNC_JS(int, WebSerialSetSignals, (int handle, int which, int asserted), {
    const signals = {};
    if (which & 1) signals.dataTerminalReady = !!asserted;
    if (which & 2) signals.requestToSend = !!asserted;
    if (which & 4) signals.break = !!asserted;
    return await Module.webSerial.setSignals(handle, signals) ? 1 : 0;
});

EM_JS(void, WebSerialPurgeInput, (int handle), {
    const line = Module.webSerial.line(handle);
    if (line)
        line.purge();
});

// The line setting `field` of an open port, or -1.
EM_JS(int, WebSerialSetting, (int handle, const char* field), {
    const line = Module.webSerial.line(handle);
    return line ? line.settings[UTF8ToString(field)] : -1;
});

EM_ASYNC_JS(int, WebSerialReconfigure, (int handle, int baudRate, int byteSize, int parityCheck,
                                        int parity, int stopBits), {
    return await Module.webSerial.reconfigure(handle,
                                              { baudRate, byteSize, parityCheck, parity, stopBits })
        ? 1 : 0;
});
// clang-format on

constexpr int kSignalDtr = 1;
constexpr int kSignalRts = 2;
constexpr int kSignalBreak = 4;

struct SLineSettings {
    int baudRate;
    int byteSize;
    int parityCheck;
    int parity;
    int stopBits;
};

double NowMs()
{
    return emscripten_get_now();   // monotonic: performance.now()
}

using CTime = CTransferDeadline::Time;
using CMs = std::chrono::duration<double, std::milli>;

CTime Now()
{
    return std::chrono::duration_cast<CTime>(CMs(NowMs()));
}

int Handle(std::intptr_t handle)
{
    return static_cast<int>(handle);
}

SLineSettings CurrentSettings(int handle)
{
    return {WebSerialSetting(handle, "baudRate"), WebSerialSetting(handle, "byteSize"),
            WebSerialSetting(handle, "parityCheck"), WebSerialSetting(handle, "parity"),
            WebSerialSetting(handle, "stopBits")};
}

std::string TakeText(char* text)
{
    std::string taken = text;
    std::free(text);
    return taken;
}

bool Reconfigure(int handle, const SLineSettings& settings)
{
    return WebSerialReconfigure(handle, settings.baudRate, settings.byteSize, settings.parityCheck,
                                settings.parity, settings.stopBits) != 0;
}

}   // namespace

// The browser gives the port back as it was when the page closes it: nothing to undo here.
struct CComPort::SOpenState {};

CComPort::CComPort(const char* portName) : m_handle(kClosedHandle)
{
    OpenWith(portName, kLineBaudRate, kLineDataBits, kLineParityCheck, kLineParity, kLineStopBits);
}

CComPort::~CComPort()
{
    if (IsOpen())
        (void)Close();
}

bool CComPort::Close()
{
    if (IsOpen())
        WebSerialClose(Handle(m_handle));
    m_handle = kClosedHandle;
    return true;
}

bool CComPort::OpenWith(const char* portName, std::int32_t baudRate, std::uint8_t byteSize,
                        std::uint32_t parityCheck, std::uint8_t parity, std::uint8_t stopBits)
{
    if (!Close())
        return false;
    const std::string name = portName ? portName : "";
    m_openFailure = OpenFailureFor(kWebOpenOk, name);
    m_timeouts = {};
    m_lineHungUp = false;
    const int handle = WebSerialOpen(name.c_str(), baudRate, byteSize,
                                     static_cast<int>(parityCheck & 1u), parity, stopBits);
    if (handle <= 0) {
        m_openFailure = OpenFailureFor(WebOpenErrorCode(TakeText(WebSerialOpenError(0))), name);
        // The browser's own words, as the OS's are kept on the other platforms. Its messages are
        // sentences ("Failed to open serial port."); the reason is worded into one, so its
        // full stop goes.
        std::string message = TakeText(WebSerialOpenError(1));
        while (!message.empty() && (message.back() == '.' || message.back() == ' '))
            message.pop_back();
        if (!message.empty())
            m_openFailure.reason = message;
        return false;
    }
    m_handle = handle;
    return true;
}

std::int32_t CComPort::Read(std::int32_t byteCount, std::uint8_t* buffer)
{
    if (!IsOpen() || !TransferArgumentsValid(byteCount, buffer))
        return -1;
    const int handle = Handle(m_handle);
    CTransferDeadline deadline = m_timeouts.ReadDeadline(Now(), byteCount);
    std::int32_t received = 0;
    while (received < byteCount) {
        const int n = WebSerialTake(handle, buffer + received, byteCount - received);
        if (n < 0) {
            m_lineHungUp = true;   // unplugged, or the stream ended: a hang-up, not silence
            return -1;
        }
        if (n > 0) {
            received += n;
            deadline.BytesArrived(Now());
            continue;
        }
        const auto left = deadline.Left(Now());
        if (left && *left <= CTime::zero())
            break;
        WebSerialWaitForBytes(handle, left ? CMs(*left).count() : -1.0);
    }
    return received;
}

std::int32_t CComPort::Write(std::int32_t byteCount, const std::uint8_t* buffer)
{
    if (!IsOpen() || !TransferArgumentsValid(byteCount, buffer))
        return -1;
    if (byteCount == 0)
        return 0;
    // The budget alone, for the browser's side to time: 0 is no limit there.
    const auto budget = m_timeouts.WriteDeadline(CTime::zero(), byteCount).End();
    return WebSerialWrite(Handle(m_handle), buffer, byteCount, budget ? CMs(*budget).count() : 0);
}

bool CComPort::SetBaudRate(std::int32_t baudRate)
{
    if (!IsOpen() || baudRate <= 0)
        return false;
    SLineSettings settings = CurrentSettings(Handle(m_handle));
    settings.baudRate = baudRate;
    return Reconfigure(Handle(m_handle), settings);
}

bool CComPort::SetParity(std::uint32_t parityCheck, std::uint8_t parity)
{
    if (!IsOpen())
        return false;
    SLineSettings settings = CurrentSettings(Handle(m_handle));
    settings.parityCheck = static_cast<int>(parityCheck & 1u);
    settings.parity = parity;
    return Reconfigure(Handle(m_handle), settings);
}

bool CComPort::SetStopBits(std::uint8_t stopBits)
{
    if (!IsOpen())
        return false;
    SLineSettings settings = CurrentSettings(Handle(m_handle));
    settings.stopBits = stopBits;
    return Reconfigure(Handle(m_handle), settings);
}

std::int32_t CComPort::GetBaudRate()
{
    return IsOpen() ? WebSerialSetting(Handle(m_handle), "baudRate") : -1;
}

std::int32_t CComPort::GetParity()
{
    return IsOpen() ? WebSerialSetting(Handle(m_handle), "parity") : -1;
}

bool CComPort::GetParityCheck()
{
    return IsOpen() && WebSerialSetting(Handle(m_handle), "parityCheck") == 1;
}

bool CComPort::IsOpen()
{
    return m_handle != kClosedHandle;
}

bool CComPort::Configure(const char* mode)
{
    SLineMode parsed;
    if (!IsOpen() || !mode || !ParseModeText(mode, &parsed))
        return false;
    SLineSettings settings = CurrentSettings(Handle(m_handle));
    settings.baudRate = parsed.baudRate.value_or(settings.baudRate);
    settings.byteSize = parsed.byteSize.value_or(static_cast<std::uint8_t>(settings.byteSize));
    settings.parity = parsed.parity.value_or(static_cast<std::uint8_t>(settings.parity));
    settings.stopBits = parsed.stopBits.value_or(static_cast<std::uint8_t>(settings.stopBits));
    return Reconfigure(Handle(m_handle), settings);
}

bool CComPort::PurgeInput()
{
    if (!IsOpen())
        return false;
    WebSerialPurgeInput(Handle(m_handle));
    return true;
}

bool CComPort::PurgeOutput()
{
    // Every write is awaited until the browser has taken it: nothing waits to be discarded.
    return IsOpen();
}

bool CComPort::EscapeFunction(std::uint32_t code)
{
    if (!IsOpen())
        return false;
    const int handle = Handle(m_handle);
    switch (code) {
    case kSetDtr:
        return WebSerialSetSignals(handle, kSignalDtr, 1) != 0;
    case kClrDtr:
        return WebSerialSetSignals(handle, kSignalDtr, 0) != 0;
    case kSetRts:
        return WebSerialSetSignals(handle, kSignalRts, 1) != 0;
    case kClrRts:
        return WebSerialSetSignals(handle, kSignalRts, 0) != 0;
    case kSetBreak:
        return WebSerialSetSignals(handle, kSignalBreak, 1) != 0;
    case kClrBreak:
        return WebSerialSetSignals(handle, kSignalBreak, 0) != 0;
    default:
        return false;   // no XON/XOFF state to set: Web Serial has no software flow control
    }
}

bool CComPort::DropDtr(bool drop)
{
    return IsOpen() && WebSerialSetSignals(Handle(m_handle), kSignalDtr, drop ? 0 : 1) != 0;
}
