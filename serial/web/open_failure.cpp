#include "serial/open_failure.h"

#include "serial/web/web_open_error.h"

int WebOpenErrorCode(const std::string& name)
{
    if (name == "NotFoundError")
        return kWebNoSuchPort;
    // Chromium says "Failed to open serial port." (NetworkError) when the system refuses the
    // device, which in practice means another program holds it.
    if (name == "NetworkError" || name == "InvalidStateError")
        return kWebPortInUse;
    if (name == "SecurityError" || name == "NotAllowedError")
        return kWebRefused;
    if (name == "NotSupportedError")
        return kWebUnsupportedSettings;
    return kWebOtherError;
}

EOpenFailureKind ClassifyOpenError(int code)
{
    switch (code) {
    case kWebOpenOk:
        return EOpenFailureKind::kNone;
    case kWebNoSuchPort:
        return EOpenFailureKind::kNotFound;
    case kWebPortInUse:
        return EOpenFailureKind::kBusy;
    case kWebRefused:
        return EOpenFailureKind::kPermission;
    default:
        return EOpenFailureKind::kOther;
    }
}

std::string OpenErrorText(int code)
{
    switch (code) {
    case kWebNoSuchPort:
        return "no port of that name has been chosen";
    case kWebPortInUse:
        return "the browser could not open the port";
    case kWebRefused:
        return "the browser does not let this page use the port";
    case kWebUnsupportedSettings:
        return "Web Serial cannot set these line settings";
    default:
        return "the browser could not open the port";
    }
}

// The browser does not say who holds a port.
void FindHolder(SOpenFailure*) {}

// Nor does it say who else uses a port.
std::vector<SDeviceOpener> FindOtherOpeners(const std::string&)
{
    return {};
}
