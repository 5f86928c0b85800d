/*
 * Turns the raw bytes of a settings file into a port name and decides what follows when that
 * fails. A platform reader passes each block to Feed, which cuts it into lines; EndLine has
 * ParseSettingsLine judge each one and keeps the latest match, and Finish hands over the result
 * once all input is in. The SSettingsRead made here or by the failure helpers later decides the
 * starting port and whether a save may replace the file.
 */
#include "settings/settings_file.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsWhiteSpace(char letter)
{
    return letter == ' ' || letter == '\t' || letter == '\r' || letter == '\n' || letter == '\v' ||
           letter == '\f';
}

}   // namespace

bool ParseSettingsLine(std::string_view line, std::string* portName)
{
    std::size_t first = 0;
    std::size_t last = line.size();
    while (first < last && IsWhiteSpace(line[first])) {
        ++first;
    }
    while (last > first && IsWhiteSpace(line[last - 1])) {
        --last;
    }
    line = line.substr(first, last - first);
    // Spaces go wherever they stand, so the key may be spread over them ("COM_ PORT=").
    const std::string_view key = kSettingsKey;
    std::size_t matched = 0;
    for (std::size_t at = 0; at < line.size() && matched < key.size(); ++at) {
        // Only the space is skipped here: a tab inside the key fails the match, though one at
        // either end was trimmed above.
        if (line[at] == ' ') {
            continue;
        }
        if (line[at] != key[matched]) {
            return false;
        }
        ++matched;
    }
    // An empty line or a cut-off key such as "COM_PORT" ends here, with portName untouched.
    if (matched < key.size()) {
        return false;
    }
    std::string cleaned(line);
    std::erase(cleaned, ' ');
    // Every key removed in one pass from the left, as a text replace does:
    // "COM_PORT=COM_PORT=COM6" gives COM6.
    portName->clear();
    // Text joined by a removal is not searched again: "COM_PORT=COM_COM_PORT=PORT=COM6" gives
    // "COM_PORT=COM6".
    for (std::size_t at = 0; at < cleaned.size();) {
        const std::size_t next = cleaned.find(key, at);
        portName->append(cleaned, at, next == std::string::npos ? std::string::npos : next - at);
        if (next == std::string::npos) {
            break;
        }
        at = next + key.size();
    }
    return true;
}

bool CSettingsText::Feed(const char* data, std::size_t count)
{
    m_fed += count;
    if (m_fed > kLargestSettingsFile) {
        return false;
    }
    const char* const end = data + count;
    while (data < end) {
        // A '\r' before the '\n' stays in the piece; the trimming in ParseSettingsLine drops it.
        const char* lineEnd = static_cast<const char*>(std::memchr(data, '\n', end - data));
        const char* const pieceEnd = lineEnd != nullptr ? lineEnd : end;
        const std::size_t piece = static_cast<std::size_t>(pieceEnd - data);
        if (lineEnd != nullptr && m_line.empty() && !m_overlong && piece <= kLongestSettingsLine) {
            // A whole line inside the piece read: judged where it lies.
            EndLine(std::string_view(data, piece));
        } else {
            // Cannot wrap below zero, since the append never takes m_line past the limit.
            const std::size_t room = kLongestSettingsLine - m_line.size();
            m_line.append(data, std::min(piece, room));
            // Kept by |= until EndLine, so a short final piece cannot clear it.
            m_overlong |= piece > room;
            if (lineEnd == nullptr) {
                break;
            }
            EndLine(m_line);
        }
        data = lineEnd + 1;
    }
    return true;
}

void CSettingsText::EndLine(std::string_view line)
{
    if (ParseSettingsLine(line, &m_candidate)) {
        // The last key line wins, an overlong one too: its name is none.
        m_found = !m_overlong;
        m_portName.assign(m_overlong ? std::string_view() : std::string_view(m_candidate));
    }
    // Cleared only after the parse, because `line` may be a view of m_line itself.
    m_line.clear();
    m_overlong = false;
}

SSettingsRead UnusableSettingsFile(const std::string& fileName, const std::string& why)
{
    SSettingsRead read;
    read.problem = fileName + " " + why;
    return read;
}

SSettingsRead UnreadSettingsFile(const std::string& fileName, const std::string& why)
{
    // Differs from an unusable file only in the flag, which makes SaveReplacesSettings hold back
    // the save.
    SSettingsRead read = UnusableSettingsFile(fileName, why);
    read.unread = true;
    return read;
}

SSettingsRead TooLargeSettingsFile(const std::string& fileName)
{
    return UnreadSettingsFile(fileName, "is larger than any settings file (more than " +
                                            std::to_string(kLargestSettingsFile >> 20) +
                                            " MiB): it was not read.");
}

bool SaveReplacesSettings(const SSettingsRead& read, bool portChosen)
{
    // A missing file, or one read without a key line, has unread false, so its save goes ahead.
    return !read.unread || portChosen;
}

std::string SettingsKeptText(const SSettingsRead& read, const std::string& path,
                             const std::string& portName)
{
    return read.problem + "\n\nThe file " + path + " was left as it is: it could not be read " +
           "when the window started, so " + portName + " was only for this run. To keep a port " +
           "there, choose it in COM Settings before OK.";
}

SSettingsRead CSettingsText::Finish()
{
    // The last line may lack a '\n', as WriteSettingsFile writes it, and would otherwise be lost.
    if (!m_line.empty() || m_overlong) {
        EndLine(m_line);
    }
    SSettingsRead result;
    result.found = m_found;
    if (m_found) {
        result.portName = m_portName;
    }
    return result;
}

std::string StartingPortName(const SSettingsRead& read)
{
    // "COM_PORT=" alone counts as found, so it gives an empty name and not the default.
    return read.found ? read.portName : std::string(kDefaultPortName);
}
