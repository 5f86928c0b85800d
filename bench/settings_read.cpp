/*
 * Writes a settings file of a chosen size and times ReadSettingsFile on it in a forked child. The
 * writer lays down filler and ends with one distinctive key line, so the expected name comes back
 * only from a reader that got as far as the end. The measurer's child turns the answer into exit
 * code 0 or 1, while the parent takes the time and the peak memory. The file has to be written
 * before it is measured.
 */
#include "bench/settings_read.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <system_error>
#include <vector>

#include "settings/settings_file.h"

namespace {

// The name the file's last line carries: a path that names no device, should anything try it.
constexpr char kLastLine[] = "\nCOM_PORT=/nonexistent/korvel-bench";
// Must stay equal to what follows "COM_PORT=" in kLastLine, or a correct read counts as a failure.
constexpr char kExpectedName[] = "/nonexistent/korvel-bench";

// write may take only part of the data, so the rest is offered again until nothing is left. An
// error or a count of zero ends it with false.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}   // namespace

bool WriteOversizedSettings(const std::string& path, ESettingsShape shape, std::uint64_t bytes,
                            std::string* error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = "cannot create " + path + ": " + std::generic_category().message(errno);
        return false;
    }
    // A whole number of 14-byte key lines, so that every chunk ends where a line does.
    std::vector<char> chunk(14 * 74898);
    if (shape == ESettingsShape::kOneLine) {
        std::memset(chunk.data(), 'X', chunk.size());
    } else {
        for (std::size_t at = 0; at < chunk.size(); at += 14)
            std::memcpy(chunk.data() + at, "COM_PORT=COM3\n", 14);
    }
    bool written = true;
    for (std::uint64_t left = bytes; written && left > 0;) {
        // The last chunk is cut to fit: 2,000,000 bytes go out as 1,048,572 and then 951,428,
        // which ends two characters into a key line. The newline that opens kLastLine closes such
        // a fragment, and the long line of 'X' too.
        const std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
        written = WriteAll(fd, chunk.data(), size);
        left -= size;
    }
    // The 35 characters of the last line come on top of `bytes`; the terminating NUL stays out of
    // the file.
    written = written && WriteAll(fd, kLastLine, sizeof kLastLine - 1);
    // close comes first in the test so that the descriptor is released after a failed write as
    // well.
    if (::close(fd) != 0 || !written) {
        *error = "cannot write " + path + ": " + std::generic_category().message(errno);
        return false;
    }
    return true;
}

SSettingsReadRun MeasureSettingsRead(const std::string& path, bool refused)
{
    SSettingsReadRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) {
        run.failure = std::string("cannot fork: ") + std::generic_category().message(errno);
        return run;
    }
    if (pid == 0) {
        const SSettingsRead read = ReadSettingsFile(path);
        // The exit code is the child's only way to report.
        const bool expected =
            refused ? !read.found && read.unread : read.found && read.portName == kExpectedName;
        ::_exit(expected ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    // wait4 rather than waitpid, because it also hands over the resource usage of this one child.
    if (::wait4(pid, &status, 0, &usage) != pid) {
        run.failure =
            std::string("cannot wait for the reader: ") + std::generic_category().message(errno);
        return run;
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakRssKiB = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!run.ok)
        run.failure = refused ? "the reader did not refuse the file"
                              : "the reader did not find the last line's name";
    return run;
}
