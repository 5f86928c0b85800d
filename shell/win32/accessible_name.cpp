#include "shell/win32/accessible_name.h"

// The annotation's interface and property ids, defined in this file alone.
#include <initguid.h>
#include <oleacc.h>

#include <string>

namespace {

// The annotation service for the length of one call: the annotation itself stays with the
// window, kept by the platform.
template <typename Use>
bool WithAnnotation(Use use)
{
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IAccPropServices* services = nullptr;
    bool taken = false;
    if (SUCCEEDED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IAccPropServices, reinterpret_cast<void**>(&services)))) {
        taken = SUCCEEDED(use(*services));
        services->Release();
    }
    if (SUCCEEDED(started)) {
        CoUninitialize();
    }
    return taken;
}

}   // namespace

bool SetAccessibleName(HWND control, const char* name)
{
    const std::wstring wide(name, name + std::char_traits<char>::length(name));   // ASCII
    return WithAnnotation([&](IAccPropServices& services) {
        return services.SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                       PROPID_ACC_NAME, wide.c_str());
    });
}

void ClearAccessibleName(HWND control)
{
    MSAAPROPID name = PROPID_ACC_NAME;
    WithAnnotation([&](IAccPropServices& services) {
        return services.ClearHwndProps(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                       &name, 1);
    });
}
