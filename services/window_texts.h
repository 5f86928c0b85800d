#pragma once
// What both windows say beyond the procedure's own texts, in the same words on every platform.

#include <string>

// The detail line's word when a close (the close box, Alt+F4, Escape, OK, Quit) comes during a
// press. The press ends by itself; the window stays, so that its outcome can be read.
inline constexpr char kCloseRefusedText[] =
    "An update is running: closing now could leave the programmer without working firmware. Wait "
    "until the update has ended, then close the window.";

// What a build that carries the demonstration image says wherever a person decides to press.
inline constexpr char kDemonstrationImageText[] =
    "This build carries a demonstration image, not KORVEL firmware: do not use it on a real "
    "programmer.";
// kDemonstrationImageText for a build that carries the demonstration image, "" for one that
// carries a firmware release.
const char* DemonstrationNotice();
// A program's --help (its usage lines, a blank line, what it does, a blank line, ...) with the
// notice under what it does in a build that carries the demonstration image; unchanged in a
// release.
std::string HelpWithDemonstrationNotice(const std::string& help);

// The name screen readers give the "U P D A T E" button, whose spaced letters they would read
// one by one; its visible text stays.
inline constexpr char kUpdateAccessibleName[] = "Update";

// What screen readers call the pictures and the bar, which show no text of their own: the
// program's icon (128), the serial plug in the Status group (131), the whole road's progress.
inline constexpr char kProgramIconAccessibleName[] = "KORVEL Firmware Updater";
inline constexpr char kStatusPictureAccessibleName[] = "Serial plug";
inline constexpr char kProgressAccessibleName[] = "Update progress";

// The progress bar's words once a road has completed: it stays at its end until the next press.
inline constexpr char kRoadCompletedBarText[] = "update completed 100%";

// The box after a failed save: the system's reason `errorText`, then that `portName` was not
// kept and the file `path` it would have been saved in. The window closes all the same.
std::string SettingsNotKeptText(const std::string& errorText, const std::string& portName,
                                const std::string& path);
