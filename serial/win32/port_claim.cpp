#include "serial/win32/port_claim.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cctype>

namespace {

// Object names allow no backslash after the namespace, and the device prefix names no other
// device than the bare name does.
std::string ClaimName(const std::string& device)
{
    std::string name = device.rfind("\\\\.\\", 0) == 0 ? device.substr(4) : device;
    for (char& letter : name) {
        const int upper = std::toupper(static_cast<unsigned char>(letter));
        letter = letter == '\\' ? '/' : static_cast<char>(upper);
    }
    return "Local\\KORVEL serial port " + name;
}

}   // namespace

CPortClaim::CPortClaim(const std::string& device)
{
    const HANDLE object = CreateMutexA(nullptr, FALSE, ClaimName(device).c_str());
    if (object == nullptr) {
        return;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(object);
        m_busy = true;
        return;
    }
    m_object = object;
}

CPortClaim::~CPortClaim()
{
    if (m_object != nullptr) {
        CloseHandle(static_cast<HANDLE>(m_object));
    }
}
