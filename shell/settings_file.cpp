#include "shell/settings_file.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kWhiteSpace[] = " \t\r\n\v\f";

}  // namespace

bool ParseSettingsLine(std::string line, std::string* portName)
{
    const std::size_t first = line.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos) {
        line.clear();
    } else {
        line = line.substr(first, line.find_last_not_of(kWhiteSpace) - first + 1);
    }
    std::erase(line, ' ');
    const std::string key = kSettingsKey;
    if (line.compare(0, key.size(), key) != 0) {
        return false;
    }
    // One pass from the left, as a text replace does: "COM_PORT=COM_PORT=COM6" gives COM6.
    std::string rest;
    for (std::size_t at = 0; at < line.size();) {
        if (line.compare(at, key.size(), key) == 0) {
            at += key.size();
        } else {
            rest += line[at++];
        }
    }
    *portName = rest;
    return true;
}

void CSettingsLines::Feed(const char* data, std::size_t count)
{
    const char* const end = data + count;
    while (data < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(data, '\n', end - data));
        const char* const pieceEnd = lineEnd != nullptr ? lineEnd : end;
        const std::size_t piece = static_cast<std::size_t>(pieceEnd - data);
        const std::size_t room = kLongestSettingsLine - m_line.size();
        m_line.append(data, std::min(piece, room));
        m_overlong |= piece > room;
        if (lineEnd == nullptr) {
            break;
        }
        EndLine();
        data = lineEnd + 1;
    }
}

void CSettingsLines::EndLine()
{
    std::string portName;
    if (ParseSettingsLine(m_line, &portName)) {
        // The last key line wins, an overlong one too: its name is none.
        m_found = !m_overlong;
        m_portName = m_overlong ? std::string() : std::move(portName);
    }
    m_line.clear();
    m_overlong = false;
}

SSettingsRead CSettingsLines::Finish()
{
    if (!m_line.empty() || m_overlong) {
        EndLine();
    }
    SSettingsRead result;
    result.found = m_found;
    if (m_found) {
        result.portName = m_portName;
    }
    return result;
}
