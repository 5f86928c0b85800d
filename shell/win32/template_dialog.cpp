/*
 * Runs a native dialog from an in-memory template and hands its messages to virtual handlers of a
 * C++ object. DoModal and Create pass `this` as the creation parameter; WM_INITDIALOG stores it in
 * the window's DWLP_USER slot, where DialogProc finds it for later messages. The object must
 * therefore outlive its window, until WM_NCDESTROY clears the slot.
 */
#include "shell/win32/template_dialog.h"

#include <cstdlib>

#include "shell/win32/elided_text.h"
#include "shell/win32/window_placement.h"

const SDialogTemplate& TemplateById(int id)
{
    const SDialogTemplate* found = FindDialogTemplate(id);
    if (found == nullptr) {
        std::abort();   // a number missing from the table is a build fault, not a user's
    }
    return *found;
}

CTemplateDialog::CTemplateDialog(int templateId)
    : m_template(TemplateById(templateId)), m_buffer(m_template)
{}

INT_PTR CTemplateDialog::DoModal(HWND owner)
{
    if (owner == nullptr) {
        owner = GetActiveWindow();
    }
    // Set before the call, which returns only after the dialog has closed: EndDialog reads it
    // meanwhile.
    m_modal = true;
    return DialogBoxIndirectParamA(GetModuleHandleA(nullptr), m_buffer.Get(), owner, DialogProc,
                                   reinterpret_cast<LPARAM>(this));
}

HWND CTemplateDialog::Create(HWND owner)
{
    m_modal = false;
    return CreateDialogIndirectParamA(GetModuleHandleA(nullptr), m_buffer.Get(), owner, DialogProc,
                                      reinterpret_cast<LPARAM>(this));
}

void CTemplateDialog::EndDialog(INT_PTR result)
{
    // A window from Create has no modal loop to end, so it is destroyed directly.
    if (m_modal) {
        ::EndDialog(m_window, result);
    } else {
        DestroyWindow(m_window);
    }
}

void CTemplateDialog::OnCommand(int id, int)
{
    if (id == IDOK) {
        OnOK();
    } else if (id == IDCANCEL) {
        OnCancel();
    }
}

bool CTemplateDialog::OnMessage(UINT, WPARAM, LPARAM, INT_PTR*)
{
    return false;
}

INT_PTR CALLBACK CTemplateDialog::DialogProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CTemplateDialog*>(lParam);
        SetWindowLongPtrA(window, DWLP_USER, lParam);
        // Set first, so that OnInitDialog can reach the controls.
        dialog->m_window = window;
        const BOOL result = dialog->OnInitDialog();
        // Centred last, since OnInitDialog may change the window's size.
        CentreOnOwner(window);
        return result;
    }
    if (message == WM_DRAWITEM) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlType == ODT_COMBOBOX) {
            DrawListEntry(*item);
            return TRUE;
        }
    }
    auto* dialog = reinterpret_cast<CTemplateDialog*>(GetWindowLongPtrA(window, DWLP_USER));
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when no object is stored yet.
    if (dialog == nullptr) {
        return FALSE;
    }
    if (message == WM_COMMAND) {
        dialog->OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
    if (message == WM_NCDESTROY) {
        dialog->m_window = nullptr;
        SetWindowLongPtrA(window, DWLP_USER, 0);
        return FALSE;
    }
    INT_PTR result = 0;
    if (!dialog->OnMessage(message, wParam, lParam, &result)) {
        return FALSE;
    }
    // Most messages answer through DWLP_MSGRESULT; these few answer by the return value.
    switch (message) {
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORBTN:
        return result;
    default:
        // A handled WM_QUERYENDSESSION with result 0 stores 0 here and returns TRUE, so the system
        // reads the refusal; returning the 0 itself would mean unhandled.
        SetWindowLongPtrA(window, DWLP_MSGRESULT, result);
        return TRUE;
    }
}
