#pragma once
// The settings file as a window keeps it: read once at start-up, written at OK. What to read,
// what to write and what to tell the user is decided here, once for both windows; a window only
// shows the box it is handed, in its own toolkit.

#include <optional>
#include <string>

#include "settings/settings_file.h"

// A box for the window to show: its text, its style (EBoxStyle: kBoxOk with an icon or none),
// and its title, "" for the program's name.
struct SSettingsBox {
    std::string text;
    unsigned style = 0;
    std::string title;
};

struct SSettingsLoad {
    SSettingsRead read;                // the window keeps it for the save at OK
    std::string portName;              // the port the window starts with
    std::optional<SSettingsBox> box;   // before the window shows: the file gave no port
};

// Start-up: reads `fileName` (a bare name, in the working directory). Without a port from the
// file the run starts with kDefaultPortName, after the "Settings file not found, or corrupted"
// box.
SSettingsLoad LoadWindowSettings(const std::string& fileName);

struct SSettingsSave {
    bool written = false;              // the file now holds `portName`
    std::optional<SSettingsBox> box;   // what the window says before it closes
};

// OK: writes `portName` to `fileName`, unless the file could not be read at start-up and the
// user has not chosen a port since (`portChosen`): then the file stays as it is and the box says
// so. A failed write says what was lost. `path` is the file in full, for the boxes' words.
SSettingsSave SaveWindowSettings(const SSettingsRead& read, bool portChosen,
                                 const std::string& fileName, const std::string& path,
                                 const std::string& portName);
