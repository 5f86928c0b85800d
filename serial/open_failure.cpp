/*
 * Builds the failure record from an error code; the holder lookup comes last because it needs
 * `device` filled in, and runs only for a busy port.
 */
#include "serial/open_failure.h"

SOpenFailure OpenFailureFor(int code, const std::string& device)
{
    SOpenFailure failure;
    failure.kind = ClassifyOpenError(code);
    failure.code = code;
    failure.device = device;
    if (code != 0)
        failure.reason = OpenErrorText(code);
    if (failure.kind == EOpenFailureKind::kBusy)
        FindHolder(&failure);
    return failure;
}
