// Reading and writing the settings file with POSIX calls.

#include "settings/settings_file.h"

#include "posix/file_descriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <set>
#include <tuple>
#include <system_error>

namespace {

constexpr std::size_t kReadBufferBytes = 4096;

std::string Describe(const std::string& fileName, int error)
{
    return "Could not save the settings to \"" + fileName + "\": " +
           std::generic_category().message(error) + ".";
}

// The files this process has read a settings line from: a link to one of them is the user's
// own shared settings file, which the save writes through. A file is known by its device, inode
// and change time, so that a file made later under a freed inode number is not taken for it.
class CFilesWithSettings {
public:
    void Remember(const struct stat& info)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_files.insert(Identity(info));
    }
    bool Holds(const struct stat& info)
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_files.count(Identity(info)) != 0;
    }

private:
    using CIdentity = std::tuple<dev_t, ino_t, time_t, long>;
    static CIdentity Identity(const struct stat& info)
    {
        return {info.st_dev, info.st_ino, info.st_ctim.tv_sec, info.st_ctim.tv_nsec};
    }

    std::mutex m_lock;
    std::set<CIdentity> m_files;
};

CFilesWithSettings& FilesWithSettings()
{
    static CFilesWithSettings files;
    return files;
}

bool IsRememberedFile(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           FilesWithSettings().Holds(info);
}

// The name the new file must replace. A symbolic link is written through only to a regular file
// that held a settings line when this process read it; any other link (planted to make the save
// overwrite a file of the user's, or of the system's when run as root) is itself replaced by
// the new file, and what it points at is left alone.
std::string SaveTarget(const std::string& fileName)
{
    struct stat linkInfo {};
    if (::lstat(fileName.c_str(), &linkInfo) != 0 || !S_ISLNK(linkInfo.st_mode)) {
        return fileName;
    }
    char resolved[PATH_MAX];
    if (::realpath(fileName.c_str(), resolved) != nullptr && IsRememberedFile(resolved)) {
        return resolved;
    }
    return fileName;
}

std::string DirectoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

}  // namespace

SSettingsRead ReadSettingsFile(const std::string& fileName)
{
    const auto failed = [&](const char* doing) {
        return UnusableSettingsFile(fileName, std::string("could not be ") + doing + ": " +
                                                  std::generic_category().message(errno) + ".");
    };
    // O_NONBLOCK so that a FIFO put in the file's place cannot hang the start-up.
    CFileDescriptor file(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.IsOpen()) {
        // No file is the first run, which the default box covers.
        return errno == ENOENT ? SSettingsRead {} : failed("opened");
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        return failed("examined");
    }
    if (S_ISDIR(info.st_mode)) {
        return UnusableSettingsFile(fileName, "is a directory, not a settings file.");
    }
    if (!S_ISREG(info.st_mode)) {
        return UnusableSettingsFile(fileName, "is not a regular file.");
    }
    // No sharing: a file another program holds locked is treated as one that cannot be opened.
    if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
        return UnusableSettingsFile(fileName, "is locked by another program.");
    }

    char buffer[kReadBufferBytes];
    CSettingsLines lines;
    for (;;) {
        const ssize_t count = ::read(file.Get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failed("read");
        }
        if (count == 0) {
            break;
        }
        lines.Feed(buffer, static_cast<std::size_t>(count));
    }
    if (!file.Close()) {
        return failed("read");
    }
    const SSettingsRead read = lines.Finish();
    if (!read.found) {
        return UnusableSettingsFile(fileName, "holds no COM_PORT= line.");
    }
    FilesWithSettings().Remember(info);
    return read;
}

namespace {

// A save killed between writing its temporary file and renaming it leaves that file behind.
// The name carries the saving process's id; once that process is gone the file is nobody's.
void RemoveAbandonedSaves(const std::string& target)
{
    const std::string directory = DirectoryOf(target);
    const std::string prefix = target.substr(target.find_last_of('/') + 1) + ".new-";
    DIR* folder = ::opendir(directory.c_str());
    if (folder == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (pid <= 0 || *end != '-' || pid == ::getpid()) {
            continue;
        }
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            ::unlink((directory + "/" + name).c_str());
        }
    }
    ::closedir(folder);
}

}  // namespace

bool WriteSettingsFile(const std::string& fileName, const std::string& portName,
                       std::string* errorText)
{
    const auto fail = [&](int error) {
        if (errorText != nullptr) {
            *errorText = Describe(fileName, error);
        }
        return false;
    };

    const std::string target = SaveTarget(fileName);
    const std::string directory = DirectoryOf(target);
    mode_t mode = 0644;
    struct stat old {};
    // lstat: a link about to be replaced lends the new file nothing of what it points at.
    if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        mode = old.st_mode & 07777;
    }

    RemoveAbandonedSaves(target);
    std::string temporary;
    CFileDescriptor file;
    for (int attempt = 0; !file.IsOpen(); ++attempt) {
        temporary = target + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        file = CFileDescriptor(
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode));
        if (!file.IsOpen() && (errno != EEXIST || attempt >= 100)) {
            return fail(errno);
        }
    }
    const auto discard = [&](int error) {
        file.Close();
        ::unlink(temporary.c_str());
        return fail(error);
    };

    // The creation mode passed through the umask; an existing file's mode is kept exactly.
    if (mode != 0644 && ::fchmod(file.Get(), mode) != 0) {
        return discard(errno);
    }
    if (!WriteAll(file.Get(), kSettingsKey + portName) || ::fsync(file.Get()) != 0) {
        return discard(errno);
    }
    if (!file.Close()) {
        return discard(errno);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return fail(error);
    }
    // The rename is done and the new text in place. Written through a link, the new file is the
    // shared settings file from now on.
    if (target != fileName) {
        struct stat written {};
        if (::lstat(target.c_str(), &written) == 0) {
            FilesWithSettings().Remember(written);
        }
    }
    // A directory that cannot be synced (some
    // file systems refuse) is no reason to call the save failed.
    CFileDescriptor folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.IsOpen()) {
        ::fsync(folder.Get());
    }
    return true;
}
