#pragma once
// The one setting kept from run to run: the programmer's port name, in a one-line text file in
// the current working directory. Plain C++ and the platform's file calls (shell/posix or
// shell/win32, chosen by the build), so the window and korvel-update share it.

#include <cstddef>
#include <string>

inline constexpr char kSettingsFileName[] = "firmware_updater.ini";   // string 102
inline constexpr char kDefaultPortName[] = "COM1";
inline constexpr char kSettingsDefaultText[] = "Defaulting to COM1 19200 8N1...";
inline constexpr char kSettingsDefaultTitle[] = "Settings file not found, or corrupted";
inline constexpr char kSettingsKey[] = "COM_PORT=";

struct SSettingsRead {
    bool found = false;     // a line began with the key and the whole file was read
    std::string portName;   // the last matching line's name; empty unless found
    // Why a file that is there could not be used, in a line for the user ("firmware_updater.ini
    // is a directory, not a settings file."); empty when found, or when there is no such file.
    std::string problem;
};

// Reads the port name from `fileName`. The file must be a regular file that no other program
// holds locked; anything else, a read error included, answers found = false. Shows nothing:
// the caller shows the default box (after `problem`, where it has one) and takes
// kDefaultPortName.
SSettingsRead ReadSettingsFile(const std::string& fileName);

// Writes exactly kSettingsKey + portName, without a line end. The new text goes to a temporary
// file beside the old one and is renamed over it, so a failed or interrupted save leaves the
// previous file whole. On failure answers false with the system's reason, naming the file.
bool WriteSettingsFile(const std::string& fileName, const std::string& portName,
                       std::string* errorText);

// What the file holds, fed in pieces as they are read, through loading's line rules. The
// platform's reader (shell/posix, shell/win32) opens and reads; this splits and judges.
class CSettingsLines {
public:
    void Feed(const char* data, std::size_t count);
    // Once the whole file was fed: found, with the last matching line's name.
    SSettingsRead Finish();

private:
    std::string m_line;
    std::string m_portName;
    bool m_found = false;
};

// A read that found nothing, for `problem`: "<fileName> <why>".
SSettingsRead UnusableSettingsFile(const std::string& fileName, const std::string& why);

// One line's cleaning, as loading applies it: trims white space at both ends, drops every
// space left, and when the line then begins with the key, removes every key in it. Returns
// false when the line does not carry the key.
bool ParseSettingsLine(std::string line, std::string* portName);
