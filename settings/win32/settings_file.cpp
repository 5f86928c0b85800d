// Reading and writing the settings file with Windows calls: both open the file without sharing,
// so while one of them has it no other program can, and a file that another program holds
// open counts as one that cannot be opened.

#include "settings/settings_file.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <mutex>
#include <optional>
#include <set>
#include <tuple>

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
    bool Close()
    {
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
std::string Reason(DWORD error)
{
    char text[512] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                          text[length - 1] == '.' || text[length - 1] == ' ')) {
        --length;
    }
    return length > 0 ? std::string(text, length) : "error " + std::to_string(error);
}

std::string Describe(const std::string& fileName, DWORD error)
{
    return "Could not save the settings to \"" + fileName + "\": " + Reason(error) + ".";
}

bool WriteAll(HANDLE file, const std::string& text)
{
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
std::string FullPath(const std::string& name)
{
    char path[MAX_PATH * 2] = {};
    const DWORD length = GetFullPathNameA(name.c_str(), sizeof path, path, nullptr);
    return length > 0 && length < sizeof path ? std::string(path, length) : name;
}

// The files this process has read a settings line from: a reparse point (a symbolic link) that
// leads to one of them is the user's own shared settings file, which the save writes through.
// Known by volume, file index and creation time, so a file made later under a freed index is
// not taken for it.
class CFilesWithSettings {
public:
    void Remember(HANDLE file)
    {
        CIdentity identity;
        if (IdentityOf(file, &identity)) {
            const std::lock_guard<std::mutex> guard(m_lock);
            m_files.insert(identity);
        }
    }
    bool Holds(HANDLE file)
    {
        CIdentity identity;
        const std::lock_guard<std::mutex> guard(m_lock);
        return IdentityOf(file, &identity) && m_files.count(identity) != 0;
    }

private:
    using CIdentity = std::tuple<DWORD, DWORD, DWORD, DWORD, DWORD>;
    static bool IdentityOf(HANDLE file, CIdentity* identity)
    {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(file, &info) ||
            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return false;
        }
        *identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow,
                     info.ftCreationTime.dwHighDateTime, info.ftCreationTime.dwLowDateTime};
        return true;
    }

    std::mutex m_lock;
    std::set<CIdentity> m_files;
};

CFilesWithSettings& FilesWithSettings()
{
    static CFilesWithSettings files;
    return files;
}

bool IsReparsePoint(const std::string& name)
{
    const DWORD attributes = GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The file a reparse point leads to, when the save may write through it: a file on disk that
// held a settings line when this process read it. Empty otherwise: the reparse point itself is
// then replaced, and what it leads to is left alone.
std::string WriteThroughTarget(const std::string& fileName)
{
    CFileHandle file(CreateFileA(fileName.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen() || GetFileType(file.Get()) != FILE_TYPE_DISK ||
        !FilesWithSettings().Holds(file.Get())) {
        return {};
    }
    char path[MAX_PATH * 2] = {};
    const DWORD length = GetFinalPathNameByHandleA(file.Get(), path, sizeof path, 0);
    if (length == 0 || length >= sizeof path) {
        return {};
    }
    std::string target(path, length);
    if (target.rfind("\\\\?\\", 0) == 0) {
        target.erase(0, 4);
    }
    return target;
}

}   // namespace

SSettingsRead ReadSettingsFile(const std::string& fileName)
{
    const auto failed = [&](const char* doing, DWORD error) {
        return UnreadSettingsFile(fileName, std::string("could not be ") + doing + ": " +
                                                Reason(error) + ".");
    };
    const DWORD attributes = GetFileAttributesA(fileName.c_str());
    // A folder cannot be replaced by a file: the save says so itself.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return UnusableSettingsFile(fileName, "is a directory, not a settings file.");
    }
    CFileHandle file(CreateFileA(fileName.c_str(), GENERIC_READ, kNoSharing, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) {
        const DWORD error = GetLastError();
        // No file is the first run, which the default box covers.
        if (error == ERROR_FILE_NOT_FOUND) {
            return {};
        }
        if (error == ERROR_SHARING_VIOLATION) {
            return UnreadSettingsFile(fileName, "is open in another program.");
        }
        return failed("opened", error);
    }
    // Only a file on disk: a device or pipe under that name could block the start-up.
    switch (GetFileType(file.Get())) {
    case FILE_TYPE_DISK:
        break;
    case FILE_TYPE_CHAR:
        return UnreadSettingsFile(fileName, "is a device, not a settings file.");
    case FILE_TYPE_PIPE:
        return UnreadSettingsFile(fileName, "is a pipe, not a settings file.");
    default:
        return UnreadSettingsFile(fileName, "is not a regular file.");
    }
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.Get(), &size) &&
        static_cast<unsigned long long>(size.QuadPart) > kLargestSettingsFile) {
        return TooLargeSettingsFile(fileName);
    }
    char buffer[kReadBufferBytes];
    CSettingsText lines;
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(file.Get(), buffer, sizeof buffer, &count, nullptr)) {
            return failed("read", GetLastError());
        }
        if (count == 0) {
            break;
        }
        if (!lines.Feed(buffer, count)) {
            return TooLargeSettingsFile(fileName);
        }
    }
    const SSettingsRead read = lines.Finish();
    if (read.found) {
        FilesWithSettings().Remember(file.Get());
    }
    if (!file.Close()) {
        return failed("read", GetLastError());
    }
    if (!read.found) {
        return UnusableSettingsFile(fileName, "holds no COM_PORT= line.");
    }
    return read;
}

namespace {

// The folder a save writes in, held open without delete sharing for the length of the save:
// while it is held, Windows lets no one rename or remove it, nor a folder above it, so the
// temporary file and the replacement land in the folder that was checked.
class CPinnedFolder {
public:
    explicit CPinnedFolder(const std::string& path)
        : m_handle(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr))
    {}
    bool IsOpen() const { return m_handle.IsOpen(); }

private:
    CFileHandle m_handle;
};

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos) {
        return ".";
    }
    // "C:\file" lies in the root of the drive, "C:\", not in "C:", its current folder.
    const bool root = slash == 0 || path[slash - 1] == ':';
    return path.substr(0, root ? slash + 1 : slash);
}

}   // namespace

// The new text goes to a file of its own beside the old one, created (or emptied) without
// sharing, and then takes the old one's place in one step: a failed or interrupted save
// leaves the previous settings whole.
bool WriteSettingsFile(const std::string& fileName, const std::string& portName,
                       std::string* errorText)
{
    const auto fail = [&](DWORD error) {
        if (errorText != nullptr) {
            *errorText = Describe(fileName, error);
        }
        return false;
    };

    // A reparse point planted where the settings file belongs is replaced, not written through,
    // unless it leads to the settings file this process read.
    const bool reparsePoint = IsReparsePoint(fileName);
    std::string throughTo = reparsePoint ? WriteThroughTarget(fileName) : std::string();
    std::optional<CPinnedFolder> folder;
    folder.emplace(FolderOf(FullPath(throughTo.empty() ? fileName : throughTo)));
    // The file the symbolic link led to is checked again now that its folder cannot move; when it
    // is no longer the one read, the symbolic link itself is replaced.
    if (!throughTo.empty() && (!folder->IsOpen() || WriteThroughTarget(fileName) != throughTo)) {
        throughTo.clear();
        folder.emplace(FolderOf(FullPath(fileName)));
    }
    const bool replacesSymlink = reparsePoint && throughTo.empty();
    const std::string destination = throughTo.empty() ? fileName : throughTo;
    const std::string temporary = destination + ".new-" + std::to_string(GetCurrentProcessId());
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
    // (on Wine) names with their folder. A reparse point being replaced has nothing to keep:
    // moving over it replaces the point itself.
    const std::string target = FullPath(destination);
    const std::string replacement = FullPath(temporary);
    if (!replacesSymlink && ReplaceFileA(target.c_str(), replacement.c_str(), nullptr,
                                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        if (!throughTo.empty()) {
            // Written through: the new file is the shared settings file from now on.
            CFileHandle written(CreateFileA(target.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                            nullptr));
            FilesWithSettings().Remember(written.Get());
        }
        return true;
    }
    DWORD error = replacesSymlink ? ERROR_FILE_NOT_FOUND : GetLastError();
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

// The Windows window keeps its settings in the folder it starts in, never per user.
std::string UserSettingsFile()
{
    return {};
}
