#include "station/json_writer.h"

#include <cstdio>

namespace {

void AppendJsonString(std::string* out, const std::string& text)
{
    out->push_back('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            *out += "\\\"";
            break;
        case '\\':
            *out += "\\\\";
            break;
        case '\n':
            *out += "\\n";
            break;
        case '\r':
            *out += "\\r";
            break;
        case '\t':
            *out += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(byte));
                *out += escaped;
            } else {
                out->push_back(c);
            }
        }
    }
    out->push_back('"');
}

}   // namespace

void CJsonWriter::Separate()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_empty.empty()) {
        if (!m_empty.back())
            m_text.push_back(',');
        m_empty.back() = false;
    }
}

void CJsonWriter::Open(char bracket)
{
    Separate();
    m_text.push_back(bracket);
    m_empty.push_back(true);
}

void CJsonWriter::Close(char bracket)
{
    m_text.push_back(bracket);
    if (!m_empty.empty())
        m_empty.pop_back();
}

CJsonWriter& CJsonWriter::BeginObject()
{
    Open('{');
    return *this;
}

CJsonWriter& CJsonWriter::EndObject()
{
    Close('}');
    return *this;
}

CJsonWriter& CJsonWriter::BeginArray()
{
    Open('[');
    return *this;
}

CJsonWriter& CJsonWriter::EndArray()
{
    Close(']');
    return *this;
}

CJsonWriter& CJsonWriter::Key(const std::string& name)
{
    Separate();
    AppendJsonString(&m_text, name);
    m_text.push_back(':');
    m_afterKey = true;
    return *this;
}

CJsonWriter& CJsonWriter::String(const std::string& text)
{
    Separate();
    AppendJsonString(&m_text, text);
    return *this;
}

CJsonWriter& CJsonWriter::Number(long long number)
{
    Separate();
    m_text += std::to_string(number);
    return *this;
}
