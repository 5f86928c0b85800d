#pragma once
// A fresh folder under the temporary directory, made the current one while the object lives:
// the settings file is found by its bare name, as the programs find it.

#include <string>

#include "shell/win32/windows_api.h"

class CCurrentFolder {
public:
    explicit CCurrentFolder(const std::string& tag)
    {
        char base[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, base);
        m_path = std::string(base) + "korvel-" + tag + "-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(m_path.c_str(), nullptr);
        char previous[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, previous);
        m_previous = previous;
        m_entered = SetCurrentDirectoryA(m_path.c_str()) != FALSE;
    }

    ~CCurrentFolder()
    {
        SetCurrentDirectoryA(m_previous.c_str());
        WIN32_FIND_DATAA found{};
        const HANDLE search = FindFirstFileA((m_path + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                DeleteFileA((m_path + "\\" + found.cFileName).c_str());
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(m_path.c_str());
    }

    CCurrentFolder(const CCurrentFolder&) = delete;
    CCurrentFolder& operator=(const CCurrentFolder&) = delete;

    bool Entered() const { return m_entered; }

private:
    std::string m_path;
    std::string m_previous;
    bool m_entered = false;
};
