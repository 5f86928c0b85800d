#pragma once
// The one setting kept from run to run: the programmer's port name, in a one-line text file in
// the current working directory. Plain C++ and the platform's file calls (settings/posix or
// settings/win32, chosen by the build), so both windows and korvel-update share it.

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr char kSettingsFileName[] = "firmware_updater.ini";   // string 102
inline constexpr char kDefaultPortName[] = "COM1";
inline constexpr char kSettingsDefaultText[] = "Defaulting to COM1 19200 8N1...";
inline constexpr char kSettingsDefaultTitle[] = "Settings file not found, or corrupted";
inline constexpr char kSettingsKey[] = "COM_PORT=";

// The most of one line that reading keeps, so that memory stays bounded whatever the file's
// size. Every file below this size reads exactly as if there were no bound. A longer key line
// names no device any system could open: it makes the file read as corrupt, unless a later key
// line wins over it; a longer line without the key is skipped like any other.
inline constexpr std::size_t kLongestSettingsLine = std::size_t(1) << 20;

// The most of a whole file that reading takes in. A settings file is one short line; a file
// past this (a log written over it, a symbolic link into /proc) is not read to its end but refused
// as too large, so a start-up never waits on it.
inline constexpr std::size_t kLargestSettingsFile = std::size_t(1) << 20;

struct SSettingsRead {
    bool found = false;     // a line began with the key and the whole file was read
    std::string portName;   // the last matching line's name; empty unless found
    // Why a file that is there could not be used, in a line for the user ("firmware_updater.ini
    // is a directory, not a settings file."); empty when found, or when there is no such file.
    std::string problem;
    // The file is there but was not read (locked, not permitted, no regular file, too large, a
    // read error): what it holds is unknown, so a save replaces it only when the user chose a
    // port (SaveReplacesSettings).
    bool unread = false;
};

// Reads the port name from `fileName`. The file must be a regular file that no other program
// holds locked; anything else, a read error included, answers found = false. Shows nothing:
// the caller shows the default box (after `problem`, where it has one) and starts with
// StartingPortName. A file found holding a key line is remembered for the rest of the run, for
// the save's rule on symbolic links.
SSettingsRead ReadSettingsFile(const std::string& fileName);

// The port a run starts with: the file's, or kDefaultPortName when the read found none (the
// caller has shown the default box then).
std::string StartingPortName(const SSettingsRead& read);

// Writes exactly kSettingsKey + portName, without a line end. The new text goes to a temporary
// file beside the old one and is renamed over it, so a failed or interrupted save leaves the
// previous file whole. A symbolic link (on Windows, a reparse point) under `fileName` is written
// through only when it leads to a regular file that this run read a key line from; any other
// symbolic link is itself replaced, and what it leads to is left untouched. On failure answers
// false with the system's reason, naming the file.
bool WriteSettingsFile(const std::string& fileName, const std::string& portName,
                       std::string* errorText);

// What the file holds, fed in pieces as they are read, through loading's line rules. The
// platform's reader (settings/posix, settings/win32) opens and reads; this splits and judges.
class CSettingsText {
public:
    // False once more than kLargestSettingsFile bytes have come in all: the file is then refused
    // (TooLargeSettingsFile), and the piece that went past the bound is not judged.
    bool Feed(const char* data, std::size_t count);
    // Once the whole file was fed: found, with the last matching line's name.
    SSettingsRead Finish();

private:
    void EndLine(std::string_view line);

    std::string m_line;        // at most kLongestSettingsLine bytes of the current line
    bool m_overlong = false;   // the current line had more than that
    std::string m_candidate;   // the name of the line being judged
    std::string m_portName;
    bool m_found = false;
    std::size_t m_fed = 0;   // bytes of the file so far
};

// A read that found nothing, for `problem`: "<fileName> <why>".
SSettingsRead UnusableSettingsFile(const std::string& fileName, const std::string& why);
// The same for a file that is there but could not be read at all: `unread` is set.
SSettingsRead UnreadSettingsFile(const std::string& fileName, const std::string& why);
// The same for a file larger than kLargestSettingsFile, by its size or by what its reads gave.
SSettingsRead TooLargeSettingsFile(const std::string& fileName);

// Whether the save at OK may replace the file: always, unless the file was there at start-up
// but could not be read and the user has not chosen a port (in COM Settings) since; then the
// default port was only for this run, and the file keeps what it holds.
bool SaveReplacesSettings(const SSettingsRead& read, bool portChosen);

// What a window says at OK when the save left the file as it is (`path`: the file, in full).
std::string SettingsKeptText(const SSettingsRead& read, const std::string& path,
                             const std::string& portName);

// The per-user settings file, $XDG_CONFIG_HOME/korvel/firmware_updater.ini
// (~/.config/korvel/ when that is not set): the one the window started from the desktop
// launcher keeps, and korvel-update reads. Empty where the platform keeps none.
std::string UserSettingsFile();
inline constexpr char kUserSettingsFolderName[] = "korvel";

// One line's cleaning, as loading applies it: trims white space at both ends, drops every
// space left, and when the line then begins with the key, removes every key in it. Returns
// false when the line does not carry the key.
// `portName` is written only when the line carries the key.
bool ParseSettingsLine(std::string_view line, std::string* portName);
