#include "services/journal_record.h"

// No journal here: the --report file is the record.
CJournalSink SystemJournal()
{
    return [](const std::vector<std::string>&, std::string* error) {
        *error = "this system has no journal; the --report file keeps the record";
        return false;
    };
}

bool StderrGoesToJournal()
{
    return false;
}
