#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <systemd/sd-journal.h>

#include "services/journal_record.h"

CJournalSink SystemJournal()
{
    return [](const std::vector<std::string>& fields, std::string* error) {
        // A field's value may hold a newline (a texts' line break): sd_journal_sendv carries
        // each iovec as one field whatever it holds.
        std::vector<iovec> entry;
        entry.reserve(fields.size());
        for (const std::string& field : fields)
            entry.push_back({const_cast<char*>(field.data()), field.size()});
        const int result = sd_journal_sendv(entry.data(), int(entry.size()));
        if (result < 0) {
            *error = std::strerror(-result);
            return false;
        }
        return true;
    };
}

bool StderrGoesToJournal()
{
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream)
        return false;
    unsigned long long device = 0, inode = 0;
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2)
        return false;
    struct stat info {};
    return ::fstat(STDERR_FILENO, &info) == 0 && info.st_dev == device && info.st_ino == inode;
}
