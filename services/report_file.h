#pragma once
// The record a production floor keeps of its presses (--report FILE): one file, appended to, a
// line an event. Whoever writes it (one press, or a station of many) must never wait on it and
// never be made to write where it should not: only a regular file is taken, it is opened
// without blocking, and a symbolic link is followed only when it and what it leads to are this
// user's own (run as root, a planted one would otherwise append to a system file or another
// user's). A line that could not be written is not lost without a word: the first failure is kept,
// with the system's reason, for the end of the run to say.

#include <memory>
#include <string>

class CReportFile {
public:
    CReportFile();
    ~CReportFile();
    CReportFile(const CReportFile&) = delete;
    CReportFile& operator=(const CReportFile&) = delete;

    // Opens `path` for appending, creating it when there is none. False with the words why not
    // in `why` ("is a FIFO (a named pipe), not a regular file"), to follow the file's name.
    bool Open(const std::string& path, std::string* why);
    bool IsOpen() const { return m_file != nullptr; }

    // Appends `line` whole. After a failed write nothing more is written: a record with a
    // hole in it would pass for a whole one.
    void Write(const std::string& line);

    // The system's reason for the first write that failed ("No space left on device"); empty
    // while every line has been written.
    const std::string& Failure() const { return m_failure; }

private:
    struct SOpenFile;   // the platform's open file
    std::unique_ptr<SOpenFile> m_file;
    std::string m_failure;
};

// The words that say a record could not be kept: "the report FILE could not be written: No
// space left on device; it lacks what came after." (korvel-update puts its name before them).
std::string ReportFailureText(const std::string& path, const std::string& failure);
