#include "station/road_process.h"

bool CRoadProcess::ReadEvent(std::string* line)
{
    for (;;) {
        if (std::optional<std::string> taken = m_events.TakeTextLine()) {
            *line = std::move(*taken);
            return true;
        }
        char chunk[4096];
        const std::size_t got = ReadEvents(chunk, sizeof chunk);
        // A last line without its line end is no event: the process ended in its middle.
        if (got == 0)
            return false;
        m_events.Append(chunk, got);
    }
}
