// The record's file with Windows calls.

#include "services/report_file.h"

#include <windows.h>

#include "serial/open_failure.h"

struct CReportFile::SOpenFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    ~SOpenFile()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};

CReportFile::CReportFile() = default;
CReportFile::~CReportFile() = default;

bool CReportFile::Open(const std::string& path, std::string* why)
{
    // FILE_APPEND_DATA alone: every write goes to the end, whoever else appends. Sharing read
    // and write, so that the line can watch the record grow while the presses run.
    auto file = std::make_unique<SOpenFile>();
    file->handle = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file->handle == INVALID_HANDLE_VALUE) {
        *why = OpenErrorText(static_cast<int>(GetLastError()));
        return false;
    }
    // A pipe or a device (CON, NUL, \\.\pipe\...) would hold a write until its reader reads.
    if (GetFileType(file->handle) != FILE_TYPE_DISK) {
        *why = "is a pipe or a device, not a regular file";
        return false;
    }
    m_file = std::move(file);
    m_failure.clear();
    return true;
}

void CReportFile::Write(const std::string& line)
{
    if (!m_file || !m_failure.empty())
        return;
    std::size_t written = 0;
    while (written < line.size()) {
        DWORD count = 0;
        if (!WriteFile(m_file->handle, line.data() + written,
                       static_cast<DWORD>(line.size() - written), &count, nullptr) ||
            count == 0) {
            m_failure = OpenErrorText(static_cast<int>(GetLastError()));
            return;
        }
        written += count;
    }
}
