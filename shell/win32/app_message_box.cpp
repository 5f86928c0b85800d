/*
 * Shows modal message boxes, titled with the running program's own file name unless the caller
 * gives a title.
 */
#include "shell/win32/app_message_box.h"

#include "shell/win32/window_placement.h"

std::string AppTitle()
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name(path, length);
    const std::size_t folder = name.find_last_of("\\/");
    if (folder != std::string::npos) {
        name.erase(0, folder + 1);
    }
    const std::size_t extension = name.rfind('.');
    // A dot in first place is kept: ".exe" stays whole instead of giving an empty title.
    if (extension != std::string::npos && extension > 0) {
        name.erase(extension);
    }
    return name;
}

int ShowMessageBox(HWND owner, const std::string& text, unsigned style, const std::string& title)
{
    const std::string boxTitle = title.empty() ? AppTitle() : title;
    // Named so that it lives until MessageBoxA returns.
    const CPlacedBoxes placed;
    return MessageBoxA(owner, text.c_str(), boxTitle.c_str(), style);
}
