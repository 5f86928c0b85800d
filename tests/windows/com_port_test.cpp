// CComPort on the Windows communications API, against a pseudo-terminal whose far end echoes
// every byte (pty_echo), mapped to a COM port by run-wine-tests. The port names come from
// the environment: KORVEL_ECHO_PORT (COM1 to COM9) and KORVEL_HIGH_ECHO_PORT (COM10 or above).

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "serial/com_port.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string PortFromEnvironment(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr ? value : "";
}

long MillisecondsSince(Clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The driver's record for `name`, read through a handle of our own once CComPort let go.
bool ReadDriverSettings(const std::string& name, DCB* dcb)
{
    const HANDLE handle = CreateFileA(ResolvePortName(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    dcb->DCBlength = sizeof(DCB);
    const bool read = GetCommState(handle, dcb) != FALSE;
    CloseHandle(handle);
    return read;
}

class CComPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_name = PortFromEnvironment("KORVEL_ECHO_PORT");
        ASSERT_FALSE(m_name.empty()) << "KORVEL_ECHO_PORT is not set: run through run-wine-tests";
    }

    // The update procedure's timeouts: 5000 ms reply, 5000 ms write, 500 ms between bytes.
    static void SetUpdateTimeouts(CComPort& port)
    {
        ASSERT_TRUE(port.SetTimeouts(5000, 5000, 500));
    }

    std::string m_name;
};

TEST(ComPortNames, OnlyComTenAndAboveGetTheDevicePrefix)
{
    const std::pair<const char*, const char*> cases[] = {
        {"COM1", "COM1"},
        {"COM9", "COM9"},
        {"COM10", "\\\\.\\COM10"},
        {"com12", "\\\\.\\com12"},
        {"COM256", "\\\\.\\COM256"},
        {"\\\\.\\COM12", "\\\\.\\COM12"},
        {"COM0", "COM0"},
        {"COM012", "COM012"},
        {"COMX", "COMX"},
        {"COM", "COM"},
        {"", ""},
        {"LPT1", "LPT1"},
    };
    for (const auto& [name, device] : cases) {
        EXPECT_EQ(ResolvePortName(name), device) << name;
    }
}

TEST(ComPortAbsent, EveryOperationFailsInItsOwnWay)
{
    for (const char* name : {"COM99", "KORVEL_NO_SUCH_PORT"}) {
        CComPort port(name);
        EXPECT_FALSE(port.IsOpen()) << name;
        EXPECT_NE(port.LastOpenFailure().code, 0) << name;
        EXPECT_EQ(port.LastOpenFailure().device, ResolvePortName(name));
        EXPECT_FALSE(port.LastOpenFailure().reason.empty());

        std::uint8_t bytes[4] = {1, 2, 3, 4};
        EXPECT_EQ(port.Read(4, bytes), -1);
        EXPECT_EQ(port.Write(4, bytes), -1);
        EXPECT_FALSE(port.ReadByte(bytes));
        EXPECT_FALSE(port.WriteByte(bytes));
        EXPECT_FALSE(port.DropDtr(true));
        EXPECT_FALSE(port.SetTimeouts(5000, 5000, 500));
        EXPECT_FALSE(port.SetTimeout(0, 1));
        EXPECT_EQ(port.GetTimeout(0), -1);
        EXPECT_EQ(port.GetBaudRate(), -1);
        EXPECT_EQ(port.GetParity(), -1);
        EXPECT_FALSE(port.GetParityCheck());
        EXPECT_FALSE(port.SetBaudRate(9600));
        EXPECT_FALSE(port.Configure("baud=9600 parity=n data=8 stop=1"));
        EXPECT_FALSE(port.PurgeInput());
        EXPECT_FALSE(port.PurgeOutput());
        EXPECT_FALSE(port.EscapeFunction(kSetDtr));
        EXPECT_TRUE(port.Close());
        EXPECT_TRUE(port.Close());
        EXPECT_EQ(bytes[0], 1);
    }
}

TEST(ComPortNotAPort, FileUnderThePortNameIsRefusedAndLeftAlone)
{
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "korvel-not-a-port.txt";
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "keep", 4, &written, nullptr);
    CloseHandle(file);

    CComPort port(path.c_str());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.LastOpenFailure().code, ERROR_BAD_DEVICE);
    const std::uint8_t probe = 0xEE;
    EXPECT_FALSE(port.WriteByte(&probe));

    char kept[8] = {};
    const HANDLE check = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD read = 0;
    ReadFile(check, kept, sizeof kept, &read, nullptr);
    CloseHandle(check);
    EXPECT_EQ(std::string(kept, read), "keep");
    DeleteFileA(path.c_str());
}

// A pipe or a console is no serial port either: it has no line settings.
TEST(ComPortNotAPort, PipeAndConsoleAreRefused)
{
    const char pipeName[] = "\\\\.\\pipe\\korvel-not-a-port";
    const HANDLE pipe =
        CreateNamedPipeA(pipeName, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 64, 64, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    CComPort port(pipeName);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.LastOpenFailure().code, ERROR_BAD_DEVICE);
    EXPECT_EQ(port.LastOpenFailure().kind, EOpenFailureKind::kNotSerial);
    CloseHandle(pipe);
    // A process without a console (as under the test runner) cannot even open one.
    CComPort console("CONOUT$");
    EXPECT_FALSE(console.IsOpen());
    EXPECT_NE(console.LastOpenFailure().code, 0);
}

TEST_F(CComPortTest, OpensClosesAndReopens)
{
    CComPort port(m_name.c_str());
    ASSERT_TRUE(port.IsOpen()) << port.LastOpenFailure().reason;
    EXPECT_EQ(port.LastOpenFailure().code, 0);
    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(port.Close());
    EXPECT_TRUE(port.Open(m_name.c_str()));
    EXPECT_TRUE(port.IsOpen());
    // Open on an open port lets go of the old handle first, or the exclusive open would fail.
    EXPECT_TRUE(port.Open(m_name.c_str()));
}

TEST_F(CComPortTest, BusyPortIsRefusedUntilItsHolderLetsGo)
{
    CComPort holder(m_name.c_str());
    ASSERT_TRUE(holder.IsOpen());

    CComPort second(m_name.c_str());
    EXPECT_FALSE(second.IsOpen());
    const int code = second.LastOpenFailure().code;
    EXPECT_TRUE(code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION) << code;

    // The refused open leaves the holder's line working.
    SetUpdateTimeouts(holder);
    const std::uint8_t probe = 0xEE;
    std::uint8_t echo = 0;
    EXPECT_TRUE(holder.WriteByte(&probe));
    EXPECT_TRUE(holder.ReadByte(&echo));
    EXPECT_EQ(echo, probe);

    EXPECT_TRUE(holder.Close());
    EXPECT_TRUE(second.Open(m_name.c_str()));
}

// port_holder.exe, beside this program, holding `port` until the object goes.
class CPortHolder {
public:
    explicit CPortHolder(const std::string& port)
    {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE childInput = nullptr;
        HANDLE childOutput = nullptr;
        if (!CreatePipe(&childInput, &m_input, &inherit, 0) ||
            !CreatePipe(&m_output, &childOutput, &inherit, 0)) {
            return;
        }
        SetHandleInformation(m_input, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(m_output, HANDLE_FLAG_INHERIT, 0);

        char self[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        std::string program(self);
        program = program.substr(0, program.find_last_of("\\/") + 1) + "korvel_port_holder.exe";
        std::string commandLine = "\"" + program + "\" " + port;

        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childInput;
        startup.hStdOutput = childOutput;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        if (CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           nullptr, &startup, &m_process)) {
            CloseHandle(m_process.hThread);
        }
        CloseHandle(childInput);
        CloseHandle(childOutput);
    }

    ~CPortHolder()
    {
        if (m_input != nullptr) {
            CloseHandle(m_input);   // the holder ends when its input closes
        }
        if (m_process.hProcess != nullptr) {
            WaitForSingleObject(m_process.hProcess, 10000);
            CloseHandle(m_process.hProcess);
        }
        if (m_output != nullptr) {
            CloseHandle(m_output);
        }
    }

    // The holder's first line: "held" or "refused".
    std::string Answer()
    {
        std::string line;
        char letter = 0;
        DWORD count = 0;
        while (ReadFile(m_output, &letter, 1, &count, nullptr) && count == 1 && letter != '\n') {
            if (letter != '\r') {
                line += letter;
            }
        }
        return line;
    }

private:
    HANDLE m_input = nullptr;
    HANDLE m_output = nullptr;
    PROCESS_INFORMATION m_process{};
};

TEST_F(CComPortTest, PortHeldByAnotherProgramIsRefused)
{
    {
        CPortHolder holder(m_name);
        ASSERT_EQ(holder.Answer(), "held");
        CComPort port(m_name.c_str());
        EXPECT_FALSE(port.IsOpen());
        EXPECT_NE(port.LastOpenFailure().code, 0);
    }
    // Once the holder is gone the port is free again.
    CComPort port(m_name.c_str());
    EXPECT_TRUE(port.IsOpen()) << port.LastOpenFailure().reason;
}

TEST_F(CComPortTest, OpeningForcesTheLineStateWhateverTheDriverHad)
{
    {
        CComPort port(m_name.c_str());
        ASSERT_TRUE(port.IsOpen());
        // Leave the driver with another speed, parity and both kinds of flow control.
        ASSERT_TRUE(port.Configure("baud=9600 parity=e data=7 stop=2 xon=on octs=on"));
        EXPECT_EQ(port.GetBaudRate(), 9600);
    }
    DCB before{};
    ASSERT_TRUE(ReadDriverSettings(m_name, &before));
    ASSERT_EQ(before.BaudRate, 9600u);

    {
        CComPort port(m_name.c_str());
        ASSERT_TRUE(port.IsOpen());
        EXPECT_EQ(port.GetBaudRate(), 19200);
        EXPECT_EQ(port.GetParity(), NOPARITY);
        EXPECT_FALSE(port.GetParityCheck());
    }
    DCB after{};
    ASSERT_TRUE(ReadDriverSettings(m_name, &after));
    EXPECT_EQ(after.BaudRate, 19200u);
    EXPECT_EQ(after.ByteSize, 8);
    EXPECT_EQ(after.Parity, NOPARITY);
    EXPECT_EQ(after.StopBits, ONESTOPBIT);
    EXPECT_EQ(after.fBinary, 1u);
    EXPECT_EQ(after.fParity, 0u);
    EXPECT_EQ(after.fOutxCtsFlow, 0u);
    EXPECT_EQ(after.fOutxDsrFlow, 0u);
    EXPECT_EQ(after.fOutX, 0u);
    EXPECT_EQ(after.fInX, 0u);
}

// Another program left the driver with every flag that changes, drops or holds back bytes:
// abort on error, null stripping, error-character replacement, DSR sensitivity and flow
// control. The next open through CComPort carries 0x00 (and the flow-control and error
// characters) both ways, goes on after a transfer that failed to complete, and leaves the
// driver with those flags off.
TEST_F(CComPortTest, FlagsAnotherProgramLeftInTheDriverAreForcedOff)
{
    const HANDLE raw = CreateFileA(ResolvePortName(m_name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(raw, INVALID_HANDLE_VALUE);
    DCB left{};
    left.DCBlength = sizeof left;
    ASSERT_TRUE(GetCommState(raw, &left));
    left.fAbortOnError = 1;
    left.fNull = 1;
    left.fErrorChar = 1;
    left.ErrorChar = '?';
    left.fDsrSensitivity = 1;
    left.fOutxDsrFlow = 1;
    left.fTXContinueOnXoff = 0;
    left.fOutX = 1;
    left.fInX = 1;
    SetCommState(raw, &left);   // whatever of it the driver keeps
    CloseHandle(raw);

    {
        CComPort port(m_name.c_str());
        ASSERT_TRUE(port.IsOpen()) << port.LastOpenFailure().reason;
        SetUpdateTimeouts(port);
        const std::array<std::uint8_t, 8> bytes = {0x00, 0x11, 0x00, 0x13, 0x3F, 0xFF, 0x00, 0x00};
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "first transfer" : "after a cut-short read");
            ASSERT_EQ(port.Write(8, bytes.data()), 8);
            std::array<std::uint8_t, 8> echo{};
            ASSERT_EQ(port.Read(8, echo.data()), 8);
            EXPECT_EQ(echo, bytes);
            // A read the timeouts end with nothing: the line must carry on after it.
            ASSERT_TRUE(port.SetTimeouts(100, 100, 0));
            std::uint8_t nothing = 0;
            EXPECT_EQ(port.Read(1, &nothing), 0);
            SetUpdateTimeouts(port);
        }
    }
    DCB after{};
    ASSERT_TRUE(ReadDriverSettings(m_name, &after));
    EXPECT_EQ(after.fAbortOnError, 0u);
    EXPECT_EQ(after.fNull, 0u);
    EXPECT_EQ(after.fErrorChar, 0u);
    EXPECT_EQ(after.fDsrSensitivity, 0u);
    EXPECT_EQ(after.fOutxDsrFlow, 0u);
    // fTXContinueOnXoff is forced on as well, but Wine's driver never reports it back.
    EXPECT_EQ(after.fOutX, 0u);
    EXPECT_EQ(after.fInX, 0u);
    EXPECT_EQ(after.fBinary, 1u);
}

// A read of six bytes under the update procedure's timeouts, with the echo sending back what
// was written first: nothing, half or all of the reply.
TEST_F(CComPortTest, ReadEndsAsTheTimeoutsSay)
{
    struct SCase {
        const char* what;
        std::int32_t bytesSent;
        long atLeastMs;   // when the read may end at the earliest
        long belowMs;     // and by when it must have ended
    };
    const SCase cases[] = {
        {"silent: 0 after the total of 5000 ms", 0, 4900, 6500},
        {"3 of 6: 3 one interval of 500 ms after the third byte", 3, 400, 2000},
        {"complete: 6 at once", 6, 0, 400},
    };
    const std::uint8_t request[6] = {0x10, 0x00, 0xFF, 'S', 'V', '\r'};

    CComPort port(m_name.c_str());
    ASSERT_TRUE(port.IsOpen());
    SetUpdateTimeouts(port);
    for (const SCase& test : cases) {
        ASSERT_TRUE(port.PurgeInput());
        if (test.bytesSent > 0) {
            ASSERT_EQ(port.Write(test.bytesSent, request), test.bytesSent) << test.what;
        }
        std::array<std::uint8_t, 6> reply;
        reply.fill(0xA5);
        const auto start = Clock::now();
        EXPECT_EQ(port.Read(6, reply.data()), test.bytesSent) << test.what;
        const long elapsed = MillisecondsSince(start);
        EXPECT_GE(elapsed, test.atLeastMs) << test.what;
        EXPECT_LT(elapsed, test.belowMs) << test.what;
        for (std::size_t i = 0; i < reply.size(); ++i) {
            // What arrived is the echo; the rest of the buffer is untouched.
            const bool arrived = static_cast<std::int32_t>(i) < test.bytesSent;
            const std::uint8_t expected = arrived ? request[i] : 0xA5;
            EXPECT_EQ(reply[i], expected) << test.what << ", byte " << i;
        }
    }
}

TEST_F(CComPortTest, LongTransferArrivesWhole)
{
    CComPort port(m_name.c_str());
    ASSERT_TRUE(port.IsOpen());
    SetUpdateTimeouts(port);

    // A bootloader frame's worth, several times over.
    std::array<std::uint8_t, 1024> request;
    for (std::size_t i = 0; i < request.size(); ++i) {
        request[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    ASSERT_EQ(port.Write(static_cast<std::int32_t>(request.size()), request.data()), 1024);
    std::array<std::uint8_t, 1024> reply{};
    EXPECT_EQ(port.Read(static_cast<std::int32_t>(reply.size()), reply.data()), 1024);
    EXPECT_EQ(reply, request);
}

TEST_F(CComPortTest, TimeoutsByIndex)
{
    CComPort port(m_name.c_str());
    ASSERT_TRUE(port.IsOpen());
    SetUpdateTimeouts(port);
    EXPECT_EQ(port.GetTimeout(kReadIntervalTimeout), 500);
    EXPECT_EQ(port.GetTimeout(kReadTotalTimeoutConstant), 5000);
    EXPECT_EQ(port.GetTimeout(kWriteTotalTimeoutConstant), 5000);

    const std::uint32_t values[5] = {11, 12, 13, 14, 15};
    for (std::uint32_t index = 0; index < 5; ++index) {
        EXPECT_TRUE(port.SetTimeout(index, values[index]));
    }
    for (std::uint32_t index = 0; index < 5; ++index) {
        EXPECT_EQ(port.GetTimeout(index), static_cast<std::int32_t>(values[index])) << index;
    }
    // Only the lowest byte of the index counts.
    EXPECT_TRUE(port.SetTimeout(0x100 + kReadIntervalTimeout, 77));
    EXPECT_EQ(port.GetTimeout(0x200 + kReadIntervalTimeout), 77);

    // Index 5 names nothing: the record goes back unchanged, and reading it gives -1.
    EXPECT_TRUE(port.SetTimeout(5, 999));
    EXPECT_EQ(port.GetTimeout(5), -1);
    EXPECT_EQ(port.GetTimeout(kReadIntervalTimeout), 77);
    EXPECT_EQ(port.GetTimeout(kWriteTotalTimeoutConstant), 15);

    // A fresh record zeroes both multipliers.
    EXPECT_TRUE(port.SetTimeouts(5000, 4000, 500));
    EXPECT_EQ(port.GetTimeout(kReadTotalTimeoutMultiplier), 0);
    EXPECT_EQ(port.GetTimeout(kWriteTotalTimeoutMultiplier), 0);
    EXPECT_EQ(port.GetTimeout(kWriteTotalTimeoutConstant), 4000);
}

TEST_F(CComPortTest, LineSettingsChangeOneAtATime)
{
    CComPort port(m_name.c_str());
    ASSERT_TRUE(port.IsOpen());
    EXPECT_TRUE(port.SetBaudRate(38400));
    EXPECT_EQ(port.GetBaudRate(), 38400);
    // A pseudo-terminal keeps eight data bits and no parity whatever it is told (the kernel
    // clears the parity flag), so only the driver's acceptance can be seen here.
    EXPECT_TRUE(port.SetParity(1, EVENPARITY));
    EXPECT_NE(port.GetParity(), -1);
    EXPECT_TRUE(port.SetParity(0x2, NOPARITY));   // only the lowest bit counts
    EXPECT_FALSE(port.GetParityCheck());
    EXPECT_TRUE(port.SetStopBits(TWOSTOPBITS));
    EXPECT_EQ(port.GetBaudRate(), 38400);

    EXPECT_TRUE(port.Configure("19200,n,8,1"));
    EXPECT_EQ(port.GetBaudRate(), 19200);
    EXPECT_FALSE(port.Configure("not a mode"));
    EXPECT_EQ(port.GetBaudRate(), 19200);
}

TEST_F(CComPortTest, FreshlyOpenedPortHoldsNothingFromBefore)
{
    {
        CComPort earlier(m_name.c_str());
        ASSERT_TRUE(earlier.IsOpen());
        const std::uint8_t abandoned[4] = {0xE5, 0x31, 0x38, 0x30};
        ASSERT_EQ(earlier.Write(4, abandoned), 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));   // the echo is back
    }
    CComPort port(m_name.c_str());
    ASSERT_TRUE(port.IsOpen());
    ASSERT_TRUE(port.SetTimeouts(300, 1000, 50));
    std::uint8_t reply[4] = {};
    EXPECT_EQ(port.Read(4, reply), 0);
}

TEST_F(CComPortTest, PurgeInputDiscardsWhatArrived)
{
    CComPort port(m_name.c_str());
    ASSERT_TRUE(port.IsOpen());
    ASSERT_TRUE(port.SetTimeouts(300, 1000, 50));
    const std::uint8_t stale[4] = {1, 2, 3, 4};
    ASSERT_EQ(port.Write(4, stale), 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(port.PurgeOutput());
    EXPECT_TRUE(port.PurgeInput());
    std::uint8_t reply[4] = {};
    EXPECT_EQ(port.Read(4, reply), 0);
}

// A pseudo-terminal has no modem signals: Wine refuses DTR moves on one with
// ERROR_NOT_SUPPORTED. A driver with the lines accepts them. Either way the line stays usable.
TEST_F(CComPortTest, DtrMovesAreAcceptedOrRefusedAsNotSupported)
{
    CComPort port(m_name.c_str());
    ASSERT_TRUE(port.IsOpen());
    SetUpdateTimeouts(port);

    for (const bool drop : {true, false}) {
        if (!port.DropDtr(drop)) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED)) << drop;
        }
    }
    for (const std::uint32_t code : {kSetDtr, kClrDtr, kSetRts}) {
        if (!port.EscapeFunction(code)) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED)) << code;
        }
    }
    EXPECT_TRUE(port.IsOpen());
    const std::uint8_t probe = 0xEE;
    std::uint8_t echo = 0;
    EXPECT_TRUE(port.WriteByte(&probe));
    EXPECT_TRUE(port.ReadByte(&echo));
    EXPECT_EQ(echo, probe);
}

TEST(ComPortHighNumber, ComTwelveOpensByItsBareName)
{
    const std::string name = PortFromEnvironment("KORVEL_HIGH_ECHO_PORT");
    ASSERT_FALSE(name.empty()) << "KORVEL_HIGH_ECHO_PORT is not set: run through run-wine-tests";
    CComPort port(name.c_str());
    ASSERT_TRUE(port.IsOpen()) << port.LastOpenFailure().device << ": "
                               << port.LastOpenFailure().reason;
    ASSERT_TRUE(port.SetTimeouts(2000, 2000, 200));
    const std::uint8_t probe = 0x5A;
    std::uint8_t echo = 0;
    EXPECT_TRUE(port.WriteByte(&probe));
    EXPECT_TRUE(port.ReadByte(&echo));
    EXPECT_EQ(echo, probe);
}

}   // namespace
