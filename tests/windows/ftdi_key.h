#pragma once
// The key FTDI's driver keeps for one of its ports, written into the registry (HKLM of the Wine
// prefix) for the length of a test: FTDIBUS\<device>\0000\Device Parameters with its PortName
// and LatencyTimer.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>
#include <string>

#include "services/adapter_latency.h"

class CFtdiKey {
public:
    CFtdiKey(const char* portName, DWORD latencyMs)
    {
        const std::string path = Device() + "\\0000\\Device Parameters";
        HKEY key = nullptr;
        m_error = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &key, nullptr);
        if (m_error != ERROR_SUCCESS)
            return;
        RegSetValueExA(key, "PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(portName),
                       static_cast<DWORD>(std::strlen(portName) + 1));
        RegSetValueExA(key, "LatencyTimer", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&latencyMs),
                       sizeof latencyMs);
        RegCloseKey(key);
    }
    ~CFtdiKey() { RegDeleteTreeA(HKEY_LOCAL_MACHINE, Device().c_str()); }
    CFtdiKey(const CFtdiKey&) = delete;
    CFtdiKey& operator=(const CFtdiKey&) = delete;

    // ERROR_SUCCESS when the key was written.
    LONG Error() const { return m_error; }

private:
    static std::string Device()
    {
        return std::string(kFtdiDevicesKey) + "\\VID_0403+PID_6001+KORVELTEST";
    }
    LONG m_error = ERROR_SUCCESS;
};
