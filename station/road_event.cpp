#include "station/road_event.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>

#include "station/json_writer.h"

namespace {

constexpr const char* kKindNames[] = {"status", "box",  "question", "progress",
                                      "end",    "note", "port"};
constexpr const char* kResultNames[] = {"completed", "failed", "stopped"};
// A check's end: an end of its own kind, so that a record of presses and checks tells them apart.
constexpr char kCheckKindName[] = "check";

// A flat object of strings, integers and booleans: all our lines hold.
class CFlatJsonReader {
public:
    explicit CFlatJsonReader(const std::string& text) : m_text(text) {}

    bool Read(std::map<std::string, std::string>* fields)
    {
        Space();
        if (!Take('{'))
            return false;
        Space();
        if (Take('}'))
            return AtEnd();
        for (;;) {
            std::string key, value;
            Space();
            if (!String(&key))
                return false;
            Space();
            if (!Take(':'))
                return false;
            Space();
            if (Peek() == '"') {
                if (!String(&value))
                    return false;
            } else {
                while (m_at < m_text.size() && m_text[m_at] != ',' && m_text[m_at] != '}' &&
                       m_text[m_at] != ' ')
                    value.push_back(m_text[m_at++]);
                if (value.empty())
                    return false;
            }
            (*fields)[key] = value;
            Space();
            if (Take('}'))
                return AtEnd();
            if (!Take(','))
                return false;
        }
    }

private:
    char Peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }
    bool Take(char c)
    {
        if (Peek() != c)
            return false;
        ++m_at;
        return true;
    }
    void Space()
    {
        while (Peek() == ' ' || Peek() == '\t' || Peek() == '\r')
            ++m_at;
    }
    bool AtEnd()
    {
        Space();
        return m_at == m_text.size();
    }
    bool String(std::string* out)
    {
        if (!Take('"'))
            return false;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out->push_back(c);
                continue;
            }
            const char e = Peek();
            ++m_at;
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out->push_back(e);
                break;
            case 'n':
                out->push_back('\n');
                break;
            case 'r':
                out->push_back('\r');
                break;
            case 't':
                out->push_back('\t');
                break;
            case 'b':
                out->push_back('\b');
                break;
            case 'f':
                out->push_back('\f');
                break;
            case 'u': {
                if (m_at + 4 > m_text.size())
                    return false;
                const unsigned long code =
                    std::strtoul(m_text.substr(m_at, 4).c_str(), nullptr, 16);
                m_at += 4;
                AppendUtf8(out, code);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }
    static void AppendUtf8(std::string* out, unsigned long code)
    {
        if (code < 0x80) {
            out->push_back(char(code));
        } else if (code < 0x800) {
            out->push_back(char(0xC0 | (code >> 6)));
            out->push_back(char(0x80 | (code & 0x3F)));
        } else {
            out->push_back(char(0xE0 | (code >> 12)));
            out->push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out->push_back(char(0x80 | (code & 0x3F)));
        }
    }

    const std::string& m_text;
    std::size_t m_at = 0;
};

template <typename TEnum, std::size_t N>
std::optional<TEnum> FromName(const char* const (&names)[N], const std::string& name)
{
    for (std::size_t i = 0; i < N; ++i)
        if (name == names[i])
            return TEnum(i);
    return std::nullopt;
}

int Number(const std::map<std::string, std::string>& fields, const char* key)
{
    const auto found = fields.find(key);
    return found == fields.end() ? 0 : std::atoi(found->second.c_str());
}

std::string Text(const std::map<std::string, std::string>& fields, const char* key)
{
    const auto found = fields.find(key);
    return found == fields.end() ? std::string() : found->second;
}

}   // namespace

const char* RoadEventKindName(ERoadEventKind kind)
{
    return kKindNames[int(kind)];
}

const char* RoadResultName(ERoadResult result)
{
    return kResultNames[int(result)];
}

std::string RoadEventJson(const SRoadEvent& event)
{
    CJsonWriter line;
    line.BeginObject();
    line.Key("time").String(event.time);
    line.Key("port").String(event.port);
    line.Key("kind").String(event.check ? kCheckKindName : RoadEventKindName(event.kind));
    switch (event.kind) {
    case ERoadEventKind::kStatus:
        line.Key("text").String(event.text);
        break;
    case ERoadEventKind::kBox:
        line.Key("text").String(event.text);
        line.Key("style").Number(event.style);
        break;
    case ERoadEventKind::kQuestion:
        line.Key("text").String(event.text);
        line.Key("answer").String(event.answer);
        break;
    case ERoadEventKind::kProgress:
        line.Key("phase").String(event.phase);
        line.Key("done").Number(event.done);
        line.Key("total").Number(event.total);
        line.Key("percent").Number(event.percent);
        line.Key("left").String(event.left);
        line.Key("road").String(RoadName(event.road));
        break;
    case ERoadEventKind::kNote:
    case ERoadEventKind::kPort:
        line.Key("text").String(event.text);
        break;
    case ERoadEventKind::kEnd:
        line.Key("result").String(RoadResultName(event.result));
        line.Key("exit").Number(event.exitCode);
        line.Key("road").String(RoadName(event.road));
        if (event.check) {
            line.Key("state").String(event.state);
            line.Key("firmware").Number(event.firmware);
            line.Key("bootloader").Number(event.bootloader);
            line.Key("would").String(event.would);
        }
        line.Key("text").String(event.text);
        for (const SRecordField& field : event.record)
            line.Key(field.name).String(field.value);
        break;
    }
    return line.EndObject().Text();
}

std::optional<SRoadEvent> ParseRoadEvent(const std::string& line)
{
    std::map<std::string, std::string> fields;
    if (!CFlatJsonReader(line).Read(&fields))
        return std::nullopt;
    const bool check = Text(fields, "kind") == kCheckKindName;
    const auto kind =
        check ? ERoadEventKind::kEnd : FromName<ERoadEventKind>(kKindNames, Text(fields, "kind"));
    if (!kind)
        return std::nullopt;
    SRoadEvent event;
    event.kind = *kind;
    event.check = check;
    event.state = Text(fields, "state");
    event.firmware = Number(fields, "firmware");
    event.bootloader = Number(fields, "bootloader");
    event.would = Text(fields, "would");
    event.time = Text(fields, "time");
    event.port = Text(fields, "port");
    event.text = Text(fields, "text");
    event.style = unsigned(Number(fields, "style"));
    event.answer = Text(fields, "answer");
    event.phase = Text(fields, "phase");
    event.done = Number(fields, "done");
    event.total = Number(fields, "total");
    event.percent = Number(fields, "percent");
    event.left = Text(fields, "left");
    event.road = ParseRoad(Text(fields, "road"));
    if (event.kind == ERoadEventKind::kEnd) {
        const auto result = FromName<ERoadResult>(kResultNames, Text(fields, "result"));
        if (!result)
            return std::nullopt;
        event.result = *result;
        event.exitCode = Number(fields, "exit");
        for (const SRecordField& field : PressEndFields(SPressEnd{}))
            if (const auto found = fields.find(field.name); found != fields.end())
                event.record.push_back({field.name, found->second});
    }
    return event;
}

std::string RoadEventTimeNow()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    // gmtime is not reentrant, but only the thread that writes events calls it.
    utc = *std::gmtime(&seconds);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, int(ms));
    return text;
}
