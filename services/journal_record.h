#pragma once
// The press's end as one structured journal entry: its MESSAGE in the window's words, its
// PRIORITY by the result, a fixed MESSAGE_ID a kind of record, and the KORVEL_* fields. Only
// the end goes there: the progress lines stay out of the journal.

#include <functional>
#include <string>
#include <vector>

#include "services/press_end.h"

// Where an entry goes: every field as "NAME=value"; false when the entry was not taken, with
// the reason in `error`. The system's journal (SystemJournal) or a test's fake.
using CJournalSink =
    std::function<bool(const std::vector<std::string>& fields, std::string* error)>;

// The entry's fields, in the order they are sent.
std::vector<std::string> JournalFields(const SPressEnd& end);

// Sends the entry for `end` to `sink`; false with the reason when it was not taken.
bool WriteJournalRecord(const SPressEnd& end, const CJournalSink& sink, std::string* error);

// This system's journal (libsystemd's sd_journal_sendv); a sink that refuses, saying that there
// is no journal, where the platform has none (Windows, the browser).
CJournalSink SystemJournal();

// Whether stderr is a stream the service manager connected to the journal: JOURNAL_STREAM
// names the device and inode of that stream ("8:12345"), and stderr must be that very stream
// (a child of the service whose stderr was redirected is not).
bool StderrGoesToJournal();
