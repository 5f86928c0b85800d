#pragma once
// The template table as the platform's own in-memory dialog template (DLGTEMPLATE and its
// items), so that the native windows are built from the same ids, texts and geometry as every
// other rendering of the table.

#include <vector>

#include "resources/dialog_templates.h"
#include "shell/win32/windows_api.h"

// The template's bytes, DWORD-aligned as DialogBoxIndirectParamA needs them.
class CDialogTemplateBuffer {
public:
    explicit CDialogTemplateBuffer(const SDialogTemplate& dialogTemplate);

    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

private:
    void Add(WORD word) { m_words.push_back(word); }
    void AddDword(DWORD value);
    // Single-byte text (Latin-1) as the template's UTF-16, with its terminator.
    void AddText(const char* text);
    void AlignToDword();

    std::vector<WORD> m_words;
};

// The window styles a table entry stands for.
DWORD DialogStyle(const SDialogTemplate& dialogTemplate);
DWORD DialogExtendedStyle(const SDialogTemplate& dialogTemplate);
DWORD ControlStyle(const SControlTemplate& control);
// The predefined window class of a control kind: 0x0080 button, 0x0082 static, 0x0085 combo box.
WORD ControlClassAtom(EControlKind kind);
