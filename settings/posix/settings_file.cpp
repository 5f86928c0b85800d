// Reading and writing the settings file with POSIX calls.

#include "settings/settings_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <tuple>

#include "file_descriptor/file_descriptor.h"

namespace {

constexpr std::size_t kReadBufferBytes = 4096;

std::string Describe(const std::string& fileName, int error)
{
    return "Could not save the settings to \"" + fileName +
           "\": " + std::generic_category().message(error) + ".";
}

// The files this process has read a settings line from: a symbolic link to one of them is the
// user's own shared settings file, which the save writes through. A file is known by its device,
// inode and change time, so that a file made later under a freed inode number is not taken for it.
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

// The name the new file must replace, split into its folder and its name there. A symbolic
// symbolic link is written through only to a regular file that held a settings line when this
// process read it; any other symbolic link (planted to make the save overwrite a file of the
// user's, or of the system's when run as root) is itself replaced by the new file, and what it
// points at is left alone. The symbolic link is resolved here only as a first guess: the save
// checks the file again in the folder it has opened (SSaveFolder), so a folder swapped in between
// is not written to.
struct SSaveTarget {
    std::string folder;
    std::string name;
    bool throughSymlink = false;
};

std::string DirectoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

SSaveTarget SaveTarget(const std::string& fileName)
{
    const SSaveTarget named{DirectoryOf(fileName), BaseNameOf(fileName), false};
    struct stat symlinkInfo {};
    if (::lstat(fileName.c_str(), &symlinkInfo) != 0 || !S_ISLNK(symlinkInfo.st_mode)) {
        return named;
    }
    char resolved[PATH_MAX];
    if (::realpath(fileName.c_str(), resolved) == nullptr) {
        return named;
    }
    return {DirectoryOf(resolved), BaseNameOf(resolved), true};
}

// True when `name` in `folder` is a regular file this process read a settings line from.
bool IsRememberedFile(int folder, const std::string& name)
{
    struct stat info {};
    return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(info.st_mode) && FilesWithSettings().Holds(info);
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

}   // namespace

namespace {

// What stands under the name when it is no regular file, in the words of the read's problem.
std::string NotAFile(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return "is a directory, not a settings file.";
    }
    if (S_ISFIFO(mode)) {
        return "is a FIFO (a named pipe), not a settings file.";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "is a device, not a settings file.";
    }
    if (S_ISSOCK(mode)) {
        return "is a socket, not a settings file.";
    }
    return "is not a regular file.";
}

}   // namespace

SSettingsRead ReadSettingsFile(const std::string& fileName)
{
    const auto failed = [&](const char* doing) {
        return UnreadSettingsFile(fileName, std::string("could not be ") + doing + ": " +
                                                std::generic_category().message(errno) + ".");
    };
    // What the name leads to is looked at before it is opened: opening a device can move a
    // line's modem signals, and a FIFO or a console has no end to read to.
    struct stat named {};
    if (::stat(fileName.c_str(), &named) != 0) {
        // No file is the first run, which the default box covers.
        return errno == ENOENT ? SSettingsRead{} : failed("examined");
    }
    // A folder cannot be replaced by a file: the save says so itself.
    if (S_ISDIR(named.st_mode)) {
        return UnusableSettingsFile(fileName, NotAFile(named.st_mode));
    }
    if (!S_ISREG(named.st_mode)) {
        return UnreadSettingsFile(fileName, NotAFile(named.st_mode));
    }
    // O_NONBLOCK so that a FIFO put in the file's place after the look cannot hang the open;
    // the descriptor is then looked at again.
    CFileDescriptor file(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.IsOpen()) {
        return errno == ENOENT ? SSettingsRead{} : failed("opened");
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        return failed("examined");
    }
    if (!S_ISREG(info.st_mode)) {
        return UnreadSettingsFile(fileName, NotAFile(info.st_mode));
    }
    if (static_cast<std::uintmax_t>(info.st_size) > kLargestSettingsFile) {
        return TooLargeSettingsFile(fileName);
    }
    // No sharing: a file another program holds locked is treated as one that cannot be opened.
    if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
        return UnreadSettingsFile(fileName, "is locked by another program.");
    }

    // A file may say it is small and give more (/proc, a file growing while it is read): the
    // count of what came is what stops the read.
    char buffer[kReadBufferBytes];
    CSettingsText lines;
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
        if (!lines.Feed(buffer, static_cast<std::size_t>(count))) {
            return TooLargeSettingsFile(fileName);
        }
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

// The folder a save writes in, opened once: every look, the temporary file, its removal and
// the rename are made relative to it, so no folder swapped into the path half-way through the
// save receives any of them. O_PATH, so a folder the user may write to but not list will do.
class CSaveFolder {
public:
    explicit CSaveFolder(const std::string& path)
        : m_fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC))
    {}
    bool IsOpen() const { return m_fd.IsOpen(); }
    int Get() const { return m_fd.Get(); }

    // A save killed between writing its temporary file and renaming it leaves that file
    // behind. The name carries the saving process's id; once that process is gone the file is
    // nobody's.
    void RemoveAbandonedSaves(const std::string& name) const
    {
        const std::string prefix = name + ".new-";
        CFileDescriptor listing(::openat(Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        DIR* folder = listing.IsOpen() ? ::fdopendir(listing.Get()) : nullptr;
        if (folder == nullptr) {
            return;
        }
        listing.Release();   // closedir closes it
        while (const dirent* entry = ::readdir(folder)) {
            const std::string found = entry->d_name;
            if (found.compare(0, prefix.size(), prefix) != 0) {
                continue;
            }
            char* end = nullptr;
            const long pid = std::strtol(found.c_str() + prefix.size(), &end, 10);
            if (pid <= 0 || *end != '-' || pid == ::getpid()) {
                continue;
            }
            if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
                ::unlinkat(Get(), found.c_str(), 0);
            }
        }
        ::closedir(folder);
    }

    // Makes the folder's entries durable. A folder that cannot be synced (some file systems
    // refuse) is no reason to call the save failed.
    void Sync() const
    {
        CFileDescriptor listing(::openat(Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (listing.IsOpen()) {
            ::fsync(listing.Get());
        }
    }

private:
    CFileDescriptor m_fd;
};

}   // namespace

bool WriteSettingsFile(const std::string& fileName, const std::string& portName,
                       std::string* errorText)
{
    const auto fail = [&](int error) {
        if (errorText != nullptr) {
            *errorText = Describe(fileName, error);
        }
        return false;
    };

    SSaveTarget target = SaveTarget(fileName);
    std::optional<CSaveFolder> folder;
    folder.emplace(target.folder);
    // Written through a symbolic link only when the file the opened folder holds is the one read.
    if (target.throughSymlink &&
        (!folder->IsOpen() || !IsRememberedFile(folder->Get(), target.name))) {
        target = {DirectoryOf(fileName), BaseNameOf(fileName), false};
        folder.emplace(target.folder);
    }
    if (!folder->IsOpen()) {
        return fail(errno);
    }
    const int at = folder->Get();

    // The new file takes the mode, owner and group of the file it replaces: a save as root
    // must not hand a user's file to root. AT_SYMLINK_NOFOLLOW: a symbolic link about to be
    // replaced lends the new file nothing of what it points at.
    struct stat old {};
    const bool replacesFile =
        ::fstatat(at, target.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    const mode_t mode = replacesFile ? old.st_mode & 07777 : 0644;

    folder->RemoveAbandonedSaves(target.name);
    std::string temporary;
    CFileDescriptor file;
    for (int attempt = 0; !file.IsOpen(); ++attempt) {
        temporary =
            target.name + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        file = CFileDescriptor(
            ::openat(at, temporary.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode));
        if (!file.IsOpen() && (errno != EEXIST || attempt >= 100)) {
            return fail(errno);
        }
    }
    const auto discard = [&](int error) {
        file.Close();
        ::unlinkat(at, temporary.c_str(), 0);
        return fail(error);
    };

    struct stat made {};
    if (::fstat(file.Get(), &made) != 0) {
        return discard(errno);
    }
    // Only root may give a file away; an ordinary user keeps what the file system allows (a
    // group of their own), and their save goes on when it allows nothing more.
    if (replacesFile && (made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(file.Get(), old.st_uid, old.st_gid) != 0 && (errno != EPERM || ::geteuid() == 0)) {
        return discard(errno);
    }
    // The creation mode passed through the umask, and a change of owner clears set-id bits:
    // an existing file's mode is kept exactly.
    if (mode != (made.st_mode & 07777) && ::fchmod(file.Get(), mode) != 0) {
        return discard(errno);
    }
    if (!WriteAll(file.Get(), kSettingsKey + portName) || ::fsync(file.Get()) != 0) {
        return discard(errno);
    }
    if (!file.Close()) {
        return discard(errno);
    }
    if (::renameat(at, temporary.c_str(), at, target.name.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(at, temporary.c_str(), 0);
        return fail(error);
    }
    // The rename is done and the new text in place. Written through a symbolic link, the new file
    // is the shared settings file from now on.
    if (target.throughSymlink) {
        struct stat written {};
        if (::fstatat(at, target.name.c_str(), &written, AT_SYMLINK_NOFOLLOW) == 0) {
            FilesWithSettings().Remember(written);
        }
    }
    folder->Sync();
    return true;
}

std::string UserSettingsFile()
{
    // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    if (config != nullptr && config[0] == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        const passwd* user = home != nullptr && home[0] != '\0' ? nullptr : ::getpwuid(::getuid());
        folder = std::string(home != nullptr && home[0] != '\0' ? home
                             : user != nullptr                  ? user->pw_dir
                                                                : "") +
                 "/.config";
    }
    return folder + "/" + kUserSettingsFolderName + "/" + kSettingsFileName;
}
