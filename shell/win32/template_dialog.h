#pragma once
// A native dialog built from one of the numbered templates. The three windows derive from it;
// each sees its messages through the virtual handlers below.

#include "shell/win32/dialog_template.h"
#include "shell/win32/windows_api.h"

class CTemplateDialog {
public:
    explicit CTemplateDialog(int templateId);
    virtual ~CTemplateDialog() = default;
    CTemplateDialog(const CTemplateDialog&) = delete;
    CTemplateDialog& operator=(const CTemplateDialog&) = delete;

    // Runs the dialog until it closes: 1 after OK, 2 after Cancel. With no owner given, the
    // active window of this thread owns it, as a toolkit's dialog would be owned.
    INT_PTR DoModal(HWND owner = nullptr);
    // Builds the dialog without running it, hidden, for tests that drive it by messages.
    HWND Create(HWND owner = nullptr);

    HWND Window() const { return m_window; }
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_window, id); }
    const SDialogTemplate& Template() const { return m_template; }

protected:
    // True lets the system put the focus on the first control in tab order.
    virtual BOOL OnInitDialog() { return TRUE; }
    // A command from a control or the keyboard (IDOK, IDCANCEL, a button's id).
    virtual void OnCommand(int id, int notification);
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // Any other message; true with `result` set when handled, false for the default course.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result);

    void EndDialog(INT_PTR result);

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    const SDialogTemplate& m_template;
    CDialogTemplateBuffer m_buffer;
    HWND m_window = nullptr;
    bool m_modal = false;
};

// The template numbered `id`; the table holds every number the program uses.
const SDialogTemplate& TemplateById(int id);
