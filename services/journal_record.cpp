#include "services/journal_record.h"

std::vector<std::string> JournalFields(const SPressEnd& end)
{
    std::vector<std::string> fields = {
        "MESSAGE=" + end.message,
        "PRIORITY=" + std::to_string(PressEndPriority(end.result)),
        "SYSLOG_IDENTIFIER=korvel-update",
        std::string("MESSAGE_ID=") + PressEndMessageId(end.kind),
    };
    for (const SRecordField& field : PressEndFields(end))
        fields.push_back(field.name + "=" + field.value);
    return fields;
}

bool WriteJournalRecord(const SPressEnd& end, const CJournalSink& sink, std::string* error)
{
    return sink(JournalFields(end), error);
}
