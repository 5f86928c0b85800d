// The record's file with POSIX calls.

#include "services/report_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_descriptor/file_descriptor.h"
#include "serial/open_failure.h"

struct CReportFile::SOpenFile {
    CFileDescriptor fd;
};

namespace {

// What stands under the name when it is no regular file.
std::string NotAFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return "is a directory, not a regular file";
    if (S_ISFIFO(mode))
        return "is a FIFO (a named pipe), not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device, not a regular file";
    if (S_ISSOCK(mode))
        return "is a socket, not a regular file";
    return "is not a regular file";
}

}   // namespace

CReportFile::CReportFile() = default;
CReportFile::~CReportFile() = default;

bool CReportFile::Open(const std::string& path, std::string* why)
{
    // Looked at before it is opened: a symbolic link is judged by its own owner, which the open
    // cannot tell, and a FIFO by what it is rather than by the open's ENXIO.
    struct stat named {};
    const bool isSymlink = ::lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode);
    if (isSymlink && named.st_uid != ::geteuid()) {
        *why = "is a symbolic link that another user owns: it is not followed";
        return false;
    }
    // O_NONBLOCK: a FIFO put under the name after the look makes the open fail at once rather
    // than wait for a reader that may never come; the descriptor is looked at again below.
    CFileDescriptor fd(::open(
        path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
    if (!fd.IsOpen()) {
        const int error = errno;
        struct stat found {};
        if (::stat(path.c_str(), &found) == 0 && !S_ISREG(found.st_mode))
            *why = NotAFile(found.st_mode);
        else
            *why = OpenErrorText(error);
        return false;
    }
    struct stat opened {};
    if (::fstat(fd.Get(), &opened) != 0) {
        *why = OpenErrorText(errno);
        return false;
    }
    if (!S_ISREG(opened.st_mode)) {
        *why = NotAFile(opened.st_mode);
        return false;
    }
    if (isSymlink && opened.st_uid != ::geteuid()) {
        *why = "is a symbolic link to a file of another user: it is not followed";
        return false;
    }
    m_file = std::make_unique<SOpenFile>(SOpenFile{std::move(fd)});
    m_failure.clear();
    return true;
}

void CReportFile::Write(const std::string& line)
{
    if (!m_file || !m_failure.empty())
        return;
    // One write a line as a rule, appended at the end whoever else appends: lines of two
    // writers do not interleave.
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t count =
            ::write(m_file->fd.Get(), line.data() + written, line.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            m_failure = OpenErrorText(count < 0 ? errno : EIO);
            return;
        }
        written += static_cast<std::size_t>(count);
    }
}
