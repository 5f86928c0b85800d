#pragma once
// Which settings file korvel-update takes its port from when no --port is given: the one the
// window started in the same folder keeps (firmware_updater.ini here), else the one the window
// started from the desktop launcher keeps (the per-user file), so that a port chosen in either
// window is the port the command line uses; --user-settings asks for the per-user file alone.

#include <string>

struct SSettingsChoice {
    std::string file;   // the file to read; it may be missing (the default path then)
    std::string line;   // one line for stderr: which file that is, in full
};

// `perUserFile` is UserSettingsFile() (empty where the platform keeps none).
SSettingsChoice ChooseSettingsFile(bool userSettings, const std::string& perUserFile);
