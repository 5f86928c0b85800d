/*
 * Holds the Windows wording of the command line's help: how a port is named, how a press is
 * stopped and where the port comes from when none is given.
 */
#include "cli/platform_help.h"

const char kPortHelp[] =
    "the programmer's port: COM1, COM3, COM12 (names from COM10 on get the\n"
    "                  \\\\.\\ prefix they need), or a full \\\\.\\ device name.";
const char kStopHelp[] =
    "Ctrl-C, Ctrl-Break or closing the console stops a press at the next exchange and says\n"
    "where it stood; a second Ctrl-C ends the program at once.";
const char kSettingsUsage[] = "";
const char kSettingsHelp[] =
    "                  Without it the port comes from firmware_updater.ini in the\n"
    "                  current directory (COM1 when missing), as the window keeps it.\n"
    "                  Which file it was is said on stderr.";
