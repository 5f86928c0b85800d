// Reading and writing the settings file with Windows calls: both open the file without sharing,
// so while one of them has it no other program can, and a file that another program holds
// open counts as one that cannot be opened.

#include "shell/settings_file.h"

#include "shell/win32/windows_api.h"

namespace {

constexpr DWORD kReadBufferBytes = 4096;
constexpr DWORD kNoSharing = 0;

// Closes on every path out of a function.
class CFileHandle {
public:
    explicit CFileHandle(HANDLE handle) : m_handle(handle) {}
    ~CFileHandle() { Close(); }
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;
    HANDLE Get() const { return m_handle; }
    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    bool Close() {
        if (m_handle == INVALID_HANDLE_VALUE) {
            return true;
        }
        const BOOL closed = CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
        return closed != FALSE;
    }

private:
    HANDLE m_handle;
};

// The system's words for `error`, without the line end and full stop it adds.
std::string Reason(DWORD error) {
    char text[512] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                          text[length - 1] == '.' || text[length - 1] == ' ')) {
        --length;
    }
    return length > 0 ? std::string(text, length) : "error " + std::to_string(error);
}

std::string Describe(const std::string& fileName, DWORD error) {
    return "Could not save the settings to \"" + fileName + "\": " + Reason(error) + ".";
}

bool WriteAll(HANDLE file, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        DWORD count = 0;
        if (!WriteFile(file, text.data() + written, static_cast<DWORD>(text.size() - written),
                       &count, nullptr)) {
            return false;
        }
        written += count;
    }
    return true;
}

// The name resolved against the current folder now, as the bare name would be.
std::string FullPath(const std::string& name) {
    char path[MAX_PATH * 2] = {};
    const DWORD length = GetFullPathNameA(name.c_str(), sizeof path, path, nullptr);
    return length > 0 && length < sizeof path ? std::string(path, length) : name;
}

}  // namespace

SSettingsRead ReadSettingsFile(const std::string& fileName) {
    const auto failed = [&](const char* doing, DWORD error) {
        return UnusableSettingsFile(fileName, std::string("could not be ") + doing + ": " +
                                                  Reason(error) + ".");
    };
    CFileHandle file(CreateFileA(fileName.c_str(), GENERIC_READ, kNoSharing, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) {
        const DWORD error = GetLastError();
        // No file is the first run, which the default box covers.
        if (error == ERROR_FILE_NOT_FOUND) {
            return {};
        }
        const DWORD attributes = GetFileAttributesA(fileName.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return UnusableSettingsFile(fileName, "is a directory, not a settings file.");
        }
        if (error == ERROR_SHARING_VIOLATION) {
            return UnusableSettingsFile(fileName, "is open in another program.");
        }
        return failed("opened", error);
    }
    // Only a file on disk: a device or pipe under that name could block the start-up.
    if (GetFileType(file.Get()) != FILE_TYPE_DISK) {
        return UnusableSettingsFile(fileName, "is not a regular file.");
    }
    char buffer[kReadBufferBytes];
    CSettingsLines lines;
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(file.Get(), buffer, sizeof buffer, &count, nullptr)) {
            return failed("read", GetLastError());
        }
        if (count == 0) {
            break;
        }
        lines.Feed(buffer, count);
    }
    if (!file.Close()) {
        return failed("read", GetLastError());
    }
    const SSettingsRead read = lines.Finish();
    if (!read.found) {
        return UnusableSettingsFile(fileName, "holds no COM_PORT= line.");
    }
    return read;
}

// The new text goes to a file of its own beside the old one, created (or emptied) without
// sharing, and then takes the old one's place in one step: a failed or interrupted save
// leaves the previous settings whole.
bool WriteSettingsFile(const std::string& fileName, const std::string& portName,
                       std::string* errorText) {
    const auto fail = [&](DWORD error) {
        if (errorText != nullptr) {
            *errorText = Describe(fileName, error);
        }
        return false;
    };

    const std::string temporary = fileName + ".new-" + std::to_string(GetCurrentProcessId());
    CFileHandle file(CreateFileA(temporary.c_str(), GENERIC_READ | GENERIC_WRITE, kNoSharing,
                                 nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) {
        return fail(GetLastError());
    }
    const auto discard = [&](DWORD error) {
        file.Close();
        DeleteFileA(temporary.c_str());
        return fail(error);
    };
    if (!WriteAll(file.Get(), kSettingsKey + portName) || !FlushFileBuffers(file.Get())) {
        return discard(GetLastError());
    }
    if (!file.Close()) {
        return discard(GetLastError());
    }

    // ReplaceFileA keeps the old file's attributes and permissions; it needs an old file, and
    // (on Wine) names with their folder.
    const std::string target = FullPath(fileName);
    const std::string replacement = FullPath(temporary);
    if (ReplaceFileA(target.c_str(), replacement.c_str(), nullptr,
                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        return true;
    }
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND &&
        MoveFileExA(replacement.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    if (error == ERROR_FILE_NOT_FOUND) {
        error = GetLastError();
    }
    DeleteFileA(temporary.c_str());
    return fail(error);
}
