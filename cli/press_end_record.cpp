#include "cli/press_end_record.h"

#include <cstdio>
#include <filesystem>

#include "services/journal_record.h"
#include "services/printable_text.h"

std::string AdapterWords(const std::string& port, const SPortListRoots& roots)
{
    std::error_code ec;
    const std::string device = std::filesystem::canonical(port, ec).string();
    for (const SPortEntry& entry : ListSerialPorts(roots)) {
        if (entry.usbId.empty())
            continue;
        if (entry.name == port || entry.device == port || (!ec && entry.device == device))
            return entry.description + " " + entry.usbId;
    }
    return {};
}

SPressEnd MakePressEnd(const CCliFrontEnd& frontEnd, const std::string& port,
                       const std::string& adapter, ERoadResult result, const std::string& detail,
                       std::chrono::steady_clock::time_point started)
{
    const CPressRecord& record = frontEnd.Record();
    SPressEnd end;
    end.result = RoadResultName(result);
    // The window's words: its status line, and the line under it when the press did not
    // complete; a socket road that did ends on its closing box, not on its status line.
    if (result == ERoadResult::kStopped)
        end.message = detail;
    else if (result == ERoadResult::kCompleted)
        end.message = record.LastNotice().empty() ? record.LastStatus() : record.LastNotice();
    else
        end.message = record.LastStatus().empty() ? detail
                      : detail.empty()            ? record.LastStatus()
                                                  : record.LastStatus() + " " + detail;
    end.port = port;
    end.adapter = adapter;
    end.road = frontEnd.Road();
    // A stopped press's boxes are the refused transfer's, held back because they would blame
    // the line: where it stood is in its message.
    end.box = result == ERoadResult::kStopped ? std::string() : record.FirstError();
    end.firmwareBefore = frontEnd.FirmwareBefore();
    end.image = CarriedImageWords();
    end.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return end;
}

void KeepPressEnd(CEventFrontEnd& events, const SPressEnd& end, ERoadResult result, int exitCode,
                  const std::string& detail, bool journal)
{
    events.End(result, exitCode, detail, PressEndFields(end));
    KeepInJournal(end, journal);
}

void KeepInJournal(const SPressEnd& end, bool journal)
{
    if (!journal && !StderrGoesToJournal())
        return;
    std::string error;
    if (!WriteJournalRecord(end, SystemJournal(), &error))
        std::fprintf(stderr, "korvel-update: the journal did not take the record: %s\n",
                     PrintableText(error).c_str());
}
