/*
 * Turns a mode text into the line settings it names, or refuses it whole. ParseModeText lowers the
 * case, cuts off a device prefix and trims, then takes the keyword form if an '=' occurs anywhere
 * and the positional form otherwise. Both forms split the text and share the same four field
 * parsers, each of which sets one member of SLineMode only when its field is valid. The parsers
 * fill a local record that reaches the caller only after every check has passed.
 */
#include "serial/mode_text.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

std::string Lower(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which a plain char may hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    // Blank text must leave here, as substr would throw for a start of npos.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool AllDigits(const std::string& text)
{
    // all_of is true for an empty range, hence the separate test. Signs and blanks, which stoi
    // would accept, are refused.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// MODE's two-digit abbreviations of the classic rates; any other number is the rate itself.
bool ParseBaud(const std::string& text, SLineMode* mode)
{
    struct SAbbreviation {
        const char* text;
        std::int32_t rate;
    };
    static constexpr SAbbreviation kAbbreviations[] = {
        {"11", 110},  {"15", 150},  {"30", 300},  {"60", 600},   {"12", 1200},
        {"24", 2400}, {"48", 4800}, {"96", 9600}, {"19", 19200},
    };
    // Nine digits give at most 999999999, which fits 32 bits, so stoi below cannot throw.
    if (!AllDigits(text) || text.size() > 9)
        return false;
    // The whole text must match: "96" means 9600, while "9600" falls through and is read as a
    // number.
    for (const auto& abbreviation : kAbbreviations)
        if (text == abbreviation.text) {
            mode->baudRate = abbreviation.rate;
            return true;
        }
    const std::int32_t rate = std::stoi(text);
    // With digits only, this catches zero, as in "0" or "000".
    if (rate <= 0)
        return false;
    mode->baudRate = rate;
    return true;
}

bool ParseParity(const std::string& text, SLineMode* mode)
{
    // A letter's position is its parity code, n = 0 up to s = 4, so the order must not change.
    static const std::string kLetters = "noems";
    if (text.size() != 1 || kLetters.find(text[0]) == std::string::npos)
        return false;
    mode->parity = static_cast<std::uint8_t>(kLetters.find(text[0]));
    return true;
}

bool ParseDataBits(const std::string& text, SLineMode* mode)
{
    if (text.size() != 1 || text[0] < '5' || text[0] > '8')
        return false;
    mode->byteSize = static_cast<std::uint8_t>(text[0] - '0');
    return true;
}

bool ParseStopBits(const std::string& text, SLineMode* mode)
{
    // The stored codes are not the counts: "1" gives 0, "1.5" gives 1 and "2" gives 2.
    if (text == "1")
        mode->stopBits = 0;
    else if (text == "1.5")
        mode->stopBits = 1;
    else if (text == "2")
        mode->stopBits = 2;
    else
        return false;
    return true;
}

// Keeps empty parts, so positions hold: "9600,,8" gives "9600", "" and "8". Empty text gives one
// empty part.
std::vector<std::string> Split(const std::string& text, const std::string& separators)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find_first_of(separators, start);
        // For the last part `end` is npos; the huge count is cut to the rest of the text by
        // substr.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// "COM1:" and the like in front of the settings, as MODE writes them.
std::string WithoutDevicePrefix(const std::string& text)
{
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return text;
    const std::string device = text.substr(0, colon);
    // Only a letter followed by letters or digits counts as a device, so any other text before a
    // colon stays and is left for the parsers to refuse.
    const bool isName =
        !device.empty() && std::isalpha(static_cast<unsigned char>(device[0])) &&
        std::all_of(device.begin(), device.end(), [](unsigned char c) { return std::isalnum(c); });
    return isName ? text.substr(colon + 1) : text;
}

// Blanks may only separate whole pairs: "baud = 9600" fails at the word "baud". A repeated keyword
// overwrites the earlier value.
bool ParseKeywords(const std::string& text, SLineMode* mode)
{
    bool any = false;
    for (const std::string& word : Split(text, " \t")) {
        if (word.empty())
            continue;
        const auto equals = word.find('=');
        if (equals == std::string::npos)
            return false;
        const std::string key = word.substr(0, equals);
        const std::string value = word.substr(equals + 1);
        // Stays false for an unknown key, which refuses the text just as a bad value does.
        bool parsed = false;
        if (key == "baud")
            parsed = ParseBaud(value, mode);
        else if (key == "parity")
            parsed = ParseParity(value, mode);
        else if (key == "data")
            parsed = ParseDataBits(value, mode);
        else if (key == "stop")
            parsed = ParseStopBits(value, mode);
        if (!parsed)
            return false;
        any = true;
    }
    return any;
}

// baud[,parity[,data[,stop]]]; an empty field names nothing.
bool ParsePositional(const std::string& text, SLineMode* mode)
{
    const auto fields = Split(text, ",");
    // Keeps the index within kParsers. "9600,n,8,1," already has five fields and is refused,
    // although the last is empty.
    if (fields.size() > 4)
        return false;
    using Parser = bool (*)(const std::string&, SLineMode*);
    static constexpr Parser kParsers[] = {ParseBaud, ParseParity, ParseDataBits, ParseStopBits};
    bool any = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string field = Trimmed(fields[i]);
        if (field.empty())
            continue;
        if (!kParsers[i](field, mode))
            return false;
        any = true;
    }
    // False when every field was empty, as for "" or ",,,".
    return any;
}

}   // namespace

bool ParseModeText(const std::string& text, SLineMode* mode)
{
    // The prefix goes before the trim, so the blank after the colon in "COM1: 9600" is removed
    // too.
    const std::string settings = Trimmed(WithoutDevicePrefix(Lower(text)));
    // Parsing stops at the first bad field with earlier ones already stored, so a local record
    // keeps `*mode` untouched on failure.
    SLineMode parsed;
    const bool ok = settings.find('=') != std::string::npos ? ParseKeywords(settings, &parsed)
                                                            : ParsePositional(settings, &parsed);
    if (!ok)
        return false;
    // One and a half stop bits exist only for five data bits.
    if (parsed.stopBits == 1 && parsed.byteSize && *parsed.byteSize != 5)
        return false;
    *mode = parsed;
    return true;
}
