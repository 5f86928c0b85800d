#pragma once
// Web Serial reports a failed open as a DOMException; its name plays the part an errno or a
// GetLastError() code plays elsewhere. These are the codes the page's SOpenFailure carries.

#include <string>

enum EWebOpenError : int {
    kWebOpenOk = 0,
    kWebNoSuchPort = 1,            // NotFoundError: no port of that name was granted to the page
    kWebPortInUse = 2,             // NetworkError, InvalidStateError: the browser could not open it
    kWebRefused = 3,               // SecurityError, NotAllowedError: the page may not use it
    kWebUnsupportedSettings = 4,   // NotSupportedError: line settings Web Serial cannot make
    kWebOtherError = 5,
};

// The code for the DOMException `name` of a failed open.
int WebOpenErrorCode(const std::string& name);
