#include "station/road_process.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>

namespace {

// One argument as CommandLineToArgvW and the C runtime split a command line again.
std::string Quoted(const std::string& arg)
{
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

std::string LastErrorText()
{
    char text[256] = {};
    ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     ::GetLastError(), 0, text, sizeof text, nullptr);
    std::string message(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    return message;
}

void CloseIf(HANDLE* handle)
{
    if (*handle && *handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(*handle);
    *handle = nullptr;
}

// The job every road's process is put in: the station holds its only handle, so when the
// station ends (a crash, the Task Manager's End task) Windows ends its roads too.
HANDLE StationJob()
{
    static const HANDLE job = [] {
        HANDLE made = ::CreateJobObjectA(nullptr, nullptr);
        if (!made)
            return made;
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        ::SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        return made;
    }();
    return job;
}

}   // namespace

struct CRoadProcess::SPlatform {
    HANDLE process = nullptr;
    HANDLE events = nullptr;   // read end
    HANDLE orders = nullptr;   // write end
};

CRoadProcess::CRoadProcess() : m_platform(std::make_unique<SPlatform>()) {}

CRoadProcess::~CRoadProcess()
{
    if (m_platform->process) {
        Kill();
        Wait();
    }
    CloseIf(&m_platform->events);
    CloseIf(&m_platform->orders);
}

bool CRoadProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         std::string* error)
{
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE eventsRead = nullptr, eventsWrite = nullptr, ordersRead = nullptr, ordersWrite = nullptr;
    if (!::CreatePipe(&eventsRead, &eventsWrite, &inherited, 0) ||
        !::CreatePipe(&ordersRead, &ordersWrite, &inherited, 0)) {
        *error = LastErrorText();
        CloseIf(&eventsRead);
        CloseIf(&eventsWrite);
        return false;
    }
    // Only the road's own ends go to it: the station's ends stay here.
    ::SetHandleInformation(eventsRead, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(ordersWrite, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = ::CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                               OPEN_EXISTING, 0, nullptr);

    std::string commandLine = Quoted(program);
    for (const std::string& arg : args)
        commandLine += " " + Quoted(arg);
    commandLine +=
        " --events-fd " +
        std::to_string(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(eventsWrite)));

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ordersRead;
    startup.hStdOutput = nul;
    startup.hStdError = nul;
    PROCESS_INFORMATION info{};
    // A console of its own, never shown: the user's Ctrl-C reaches the station, which passes
    // the stop on at the next exchange.
    // Suspended until it is in the station's job, so not one instruction of it runs outside.
    const BOOL started =
        ::CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                         CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup, &info);
    if (!started)
        *error = LastErrorText();
    CloseIf(&eventsWrite);
    CloseIf(&ordersRead);
    CloseIf(&nul);
    if (!started) {
        CloseIf(&eventsRead);
        CloseIf(&ordersWrite);
        return false;
    }
    if (HANDLE job = StationJob())
        ::AssignProcessToJobObject(job, info.hProcess);
    ::ResumeThread(info.hThread);
    ::CloseHandle(info.hThread);
    m_platform->process = info.hProcess;
    m_platform->events = eventsRead;
    m_platform->orders = ordersWrite;
    return true;
}

std::size_t CRoadProcess::ReadEvents(char* buffer, std::size_t size)
{
    DWORD got = 0;
    if (!::ReadFile(m_platform->events, buffer, DWORD(size), &got, nullptr))
        return 0;
    return got;
}

void CRoadProcess::Send(const std::string& line)
{
    const std::string text = line + "\n";
    DWORD written = 0;
    if (m_platform->orders)
        ::WriteFile(m_platform->orders, text.data(), DWORD(text.size()), &written, nullptr);
}

void CRoadProcess::EndAtOnce()
{
    Kill();
}

long CRoadProcess::Id() const
{
    return m_platform->process ? long(::GetProcessId(m_platform->process)) : -1;
}

void CRoadProcess::Kill()
{
    if (m_platform->process)
        ::TerminateProcess(m_platform->process, 1);
}

SRoadExit CRoadProcess::Wait()
{
    SRoadExit exit;
    if (!m_platform->process)
        return exit;
    ::WaitForSingleObject(m_platform->process, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(m_platform->process, &code);
    CloseIf(&m_platform->process);
    CloseIf(&m_platform->orders);
    // Exit codes from 0xC0000000 are the system's: the process crashed or was ended.
    if (code < 0xC0000000u) {
        exit.exited = true;
        exit.code = int(code);
        exit.how = "exit status " + std::to_string(code);
    } else {
        char text[32];
        std::snprintf(text, sizeof text, "ended with 0x%08lX", static_cast<unsigned long>(code));
        exit.how = text;
    }
    return exit;
}
