#include "station/text_line_buffer.h"

void CTextLineBuffer::Append(const char* bytes, std::size_t count)
{
    m_bytes.append(bytes, count);
}

std::optional<std::string> CTextLineBuffer::TakeTextLine()
{
    const std::size_t end = m_bytes.find('\n');
    if (end == std::string::npos)
        return std::nullopt;
    std::string line = m_bytes.substr(0, end);
    m_bytes.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::optional<std::string> CTextLineBuffer::TakeRest()
{
    if (m_bytes.empty())
        return std::nullopt;
    std::string rest = std::move(m_bytes);
    m_bytes.clear();
    return rest;
}
