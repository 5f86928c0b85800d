#pragma once
// Where the window keeps its settings file. The file's name is bare, so it is read from and
// written to the working directory, which is right when the window is started from a terminal.
// A desktop launcher has no useful working directory (the home folder, or /): it starts the
// window with kUserSettingsOption, and the file then lives in the per-user configuration
// folder, $XDG_CONFIG_HOME/korvel (~/.config/korvel when that is not set).

#include <QString>

inline constexpr char kUserSettingsOption[] = "--user-settings";

// The per-user folder for the settings file.
QString UserSettingsFolder();

// Makes the per-user folder where it is missing and makes it the working directory, so that
// every later read and write of the settings file goes there. Answers false, with the reason
// in `error`, when that fails; the working directory is then left as it was.
bool EnterUserSettingsFolder(QString* error);
