/*
 * Holds the POSIX wording of the help text as constant strings, with no logic.
 */
#include "cli/platform_help.h"

// The second line is padded with 18 spaces to the option column. The strings here end without a
// newline, which is left to the code that prints them.
const char kPortHelp[] =
    "the programmer's port: COM1..COM9 (/dev/ttyS0..8), a device path such\n"
    "                  as /dev/ttyUSB0 or /dev/serial/by-id/..., or a name under /dev.";
const char kStopHelp[] =
    "Ctrl-C, SIGTERM or SIGHUP stops a press at the next exchange and says where it stood;\n"
    "a second one, or Ctrl-\\, ends it at once, with the port's settings put back.";
const char kSettingsUsage[] = " | --user-settings";
// "  --user-settings" takes 17 characters, so one space brings its text to the same column.
const char kSettingsHelp[] =
    "                  Without it the port comes from firmware_updater.ini in the\n"
    "                  current directory or, when there is none, from the per-user file\n"
    "                  that the window started from the desktop launcher keeps\n"
    "                  ($XDG_CONFIG_HOME/korvel/firmware_updater.ini); COM1 when both\n"
    "                  are missing. Which file it was is said on stderr.\n"
    "  --user-settings the port from the per-user file alone";
