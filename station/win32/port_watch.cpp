#include "station/port_watch.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <thread>

namespace {
// Windows enters every serial port in the registry's SERIALCOMM list; looking once a second is
// what a user plugging in an adapter notices as at once.
constexpr DWORD kLookIntervalMs = 1000;
}   // namespace

struct CPortWatch::SPlatform {
    HANDLE stop = nullptr;
    std::thread thread;
};

CPortWatch::CPortWatch() : m_platform(std::make_unique<SPlatform>()) {}

CPortWatch::~CPortWatch()
{
    if (m_platform->thread.joinable()) {
        ::SetEvent(m_platform->stop);
        m_platform->thread.join();
    }
    if (m_platform->stop)
        ::CloseHandle(m_platform->stop);
}

bool CPortWatch::Start(const std::string&, std::function<void()> changed, std::string* error)
{
    m_platform->stop = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!m_platform->stop) {
        *error = "cannot make an event";
        return false;
    }
    m_platform->thread = std::thread([stop = m_platform->stop, changed = std::move(changed)] {
        while (::WaitForSingleObject(stop, kLookIntervalMs) == WAIT_TIMEOUT)
            changed();
    });
    return true;
}

std::string StationDevRoot()
{
    return "";
}
