#pragma once
// What both windows say beyond the procedure's own texts, in the same words on every platform.

#include <string>

// The detail line's word when a close (the close box, Alt+F4, Escape, OK, Quit) comes during a
// press.
inline constexpr char kCloseRefusedText[] =
    "An update is running: closing now could leave the programmer without working firmware. "
    "It ends by itself; the window closes once it has.";

// Where a person decides to press, in a build that carries the demonstration image.
inline constexpr char kDemonstrationImageText[] =
    "This build carries a demonstration image, not KORVEL firmware: do not use it on a real "
    "programmer.";

// The box after a failed save: the system's reason `errorText`, then that `portName` was not
// kept and the file `path` it would have been saved in. The window closes all the same.
std::string SettingsNotKeptText(const std::string& errorText, const std::string& portName,
                                const std::string& path);
