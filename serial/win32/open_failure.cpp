#include "serial/open_failure.h"

#include <windows.h>

#include <string>

// The system's own words, without the line end and full stop it appends.
std::string OpenErrorText(int code)
{
    char buffer[512] = {};
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(code), 0, buffer, sizeof buffer, nullptr);
    std::string text(buffer, length);
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(code) : text;
}

EOpenFailureKind ClassifyOpenError(int code)
{
    switch (code) {
    case 0:
        return EOpenFailureKind::kNone;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return EOpenFailureKind::kNotFound;
    // What Windows answers for a port another program has open, and what our own claim on a
    // port answers (see port_claim.h).
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EOpenFailureKind::kBusy;
    case ERROR_BAD_DEVICE:
        return EOpenFailureKind::kNotSerial;
    default:
        return EOpenFailureKind::kOther;
    }
}

// Windows gives no cheap way to learn which process holds a device open.
void FindHolder(SOpenFailure*) {}

// Windows opens a COM port for one program at a time (a second open is refused, and named busy
// above); a driver that shares one does not say with whom, short of walking every handle of the
// system. None are named.
std::vector<SDeviceOpener> FindOtherOpeners(const std::string&)
{
    return {};
}
