/*
 * Judges a settings file's text, fed in pieces of any size, and yields the port name. Feed gathers
 * characters in m_line and has each line parsed at its '\n'; Finish, called after the last piece,
 * also parses a last line without a line end. A later matching line replaces an earlier one's
 * name.
 */
#include "shell/settings_file.h"

namespace {

constexpr char kWhiteSpace[] = " \t\r\n\v\f";

}  // namespace

bool ParseSettingsLine(std::string line, std::string* portName)
{
    const std::size_t first = line.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos) {
        // npos as a start would make substr throw, so a blank line is emptied here.
        line.clear();
    } else {
        line = line.substr(first, line.find_last_not_of(kWhiteSpace) - first + 1);
    }
    // "COM_PORT = COM 6" becomes "COM_PORT=COM6".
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
    for (std::size_t i = 0; i < count; ++i) {
        if (data[i] != '\n') {
            m_line += data[i];
            continue;
        }
        // |= calls the parser even once m_found is set; || would keep the first match.
        m_found |= ParseSettingsLine(m_line, &m_portName);
        m_line.clear();
    }
}

SSettingsRead UnusableSettingsFile(const std::string& fileName, const std::string& why)
{
    SSettingsRead read;
    read.problem = fileName + " " + why;
    return read;
}

SSettingsRead CSettingsLines::Finish()
{
    if (!m_line.empty()) {
        m_found |= ParseSettingsLine(m_line, &m_portName);
        m_line.clear();
    }
    SSettingsRead result;
    result.found = m_found;
    if (m_found) {
        result.portName = m_portName;
    }
    return result;
}
